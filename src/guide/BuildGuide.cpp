// Turns the user guide's Markdown source into an OpenDocument text, which the build then converts
// into the document the help link opens. Usage: quillmar_guide <guide.md> <out.odt>

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <cstdio>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillmar_guide <guide.md> <out.odt>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    doc.setMarkdown(QString::fromUtf8(in.readAll()), QTextDocument::MarkdownDialectGitHub);
    QTextDocumentWriter out(QString::fromLocal8Bit(argv[2]), "odf");
    if (!out.write(&doc)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
