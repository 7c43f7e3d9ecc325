#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QMessageBox::information(nullptr, QStringLiteral("Quillmar"), QStringLiteral("The main window is not built yet."));
    return 0;
}
