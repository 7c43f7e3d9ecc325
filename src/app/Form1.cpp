/*
 * Builds the main window's controls, connects their signals to the handler methods and turns Qt's
 * window events into calls of those handlers. The constructor sets the order: buildWindow creates
 * the three tab pages and the outer rows, wireHandlers then connects them, and last the window is
 * registered as the current instance and language window. Mouse moves over the tabs come in
 * through eventFilter and share the LinkHover flag with the help link. Activation, keys and
 * closing arrive through the overridden event methods, which call the Form_ handlers and pass on
 * to QMainWindow where the event should continue.
 */
#include "app/Form1.h"

#include "app/Form2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace qm::app {

namespace {
Form1* g_instance = nullptr;
constexpr unsigned LinkColour = 0xFF0000;
constexpr unsigned LinkHoverColour = 0x6600FF;
// In twips, 1440 to the inch: 4035 is about 2.8 inches, or 269 pixels at 96 dpi.
constexpr int ListHeightTall = 4035;
} // namespace

int checkValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// The reverse of checkValue; a value other than 1 or 2 unchecks the box. A real change of state
// emits stateChanged, so once wireHandlers has run, setting PAFirst, Separator or SaveDocs from
// code also runs its click handler.
void setCheckValue(QCheckBox* box, int value)
{
    if (value == 2)
        box->setCheckState(Qt::PartiallyChecked);
    else
        box->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
}

// wireHandlers dereferences the controls, so buildWindow must come first. Values set while
// building reach no handler, because nothing is connected yet.
Form1::Form1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quillmar"));
    buildWindow();
    wireHandlers();
    g_instance = this;
    SetLanguageWindow(this);
}

Form1::~Form1()
{
    SetLanguageWindow(nullptr);
    // Only the registered window clears the pointer, so destroying another one leaves instance()
    // intact.
    if (g_instance == this)
        g_instance = nullptr;
}

Form1* Form1::instance() { return g_instance; }

// Returns the pointer it was given with its own type, so creating, naming and assigning a control
// fit on one line.
template <class W>
static W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A tab page whose mouse moves reach the window's filter (moving over a tab ends the link hover).
static QWidget* newTab(const char* name, QObject* filter)
{
    auto* tab = named(new QWidget, name);
    // Without tracking, Qt sends move events only while a mouse button is held down.
    tab->setMouseTracking(true);
    tab->installEventFilter(filter);
    return tab;
}

// Pages, rows and controls hang under central, which setCentralWidget gives to the window; the
// members are plain pointers that own nothing.
void Form1::buildWindow()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);

    auto* top = new QHBoxLayout;
    KALNAME = named(new QLabel(central), "KALNAME");
    ZAE = named(new QLabel(central), "ZAE");
    DOHELP = named(new ClickLabel(central), "DOHELP");
    DOHELP->setText(QStringLiteral("?"));
    DOHELP->setTextColor(LinkColour);
    QFont f = DOHELP->font();
    f.setBold(true);
    f.setUnderline(true);
    DOHELP->setFont(f);
    VERSION = named(new QLabel(central), "VERSION");
    top->addWidget(KALNAME, 1);
    top->addWidget(ZAE);
    top->addWidget(VERSION);
    top->addWidget(DOHELP);
    outer->addLayout(top);

    SSTab1 = named(new QTabWidget(central), "SSTab1");
    // The order fixes the tab indexes: 0 Print, 1 Language, 2 Options. The titles start empty, and
    // addTab makes the tab widget the parent of each page.
    SSTab1->addTab(buildPrintTab(), QString());
    SSTab1->addTab(buildLanguageTab(), QString());
    SSTab1->addTab(buildOptionsTab(), QString());
    SSTab1->setMouseTracking(true);
    SSTab1->installEventFilter(this);
    // The tab bar is a widget of its own and its moves do not arrive through SSTab1, so it needs
    // tracking and the filter as well.
    SSTab1->tabBar()->setMouseTracking(true);
    SSTab1->tabBar()->installEventFilter(this);
    outer->addWidget(SSTab1, 1);

    auto* bottom = new QHBoxLayout;
    ProgressBar1 = named(new QProgressBar(central), "ProgressBar1");
    // The bar takes percentages; DFIND_Click scales its position to 0 to 100 before setting it.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(false);
    Command1 = named(new QPushButton(central), "Command1");
    Ok = named(new QPushButton(central), "Ok");
    EXIT = named(new QPushButton(central), "EXIT");
    bottom->addWidget(ProgressBar1, 1);
    // A hidden widget takes no room in a layout, so while the progress bar is hidden this stretch
    // keeps the buttons at the right edge.
    bottom->addStretch();
    bottom->addWidget(Command1);
    bottom->addWidget(Ok);
    bottom->addWidget(EXIT);
    outer->addLayout(bottom);

    Timer1 = named(new QTimer(this), "Timer1");
    // One minute in milliseconds. The timer is only prepared here, not started.
    Timer1->setInterval(60000);

    setCentralWidget(central);
}

// Two columns: the lists and controls on the left take all spare width, the buttons on the right
// keep theirs. Within the left part the item list has the only stretch and so gets the spare
// height.
QWidget* Form1::buildPrintTab()
{
    QWidget* tab = newTab("PrintTab", this);
    auto* grid = new QHBoxLayout(tab);

    auto* left = new QVBoxLayout;
    List1 = named(new ListView(tab), "List1");
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Needs List1 to be assigned already, because setListHeight works on that member.
    setListHeight(ListHeightTall);
    List1->addColumn(QStringLiteral("ID"), 0);
    left->addWidget(List1, 1);

    auto* lower = new QHBoxLayout;
    MonthView1 = named(new MonthView(tab), "MonthView1");
    lower->addWidget(MonthView1);

    List2 = named(new QListWidget(tab), "List2");
    List2->setSelectionMode(QAbstractItemView::SingleSelection);
    // As wide as its longest template name.
    List2->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    List2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lower->addWidget(List2, 1);
    EDIT = named(new UprightButton(tab), "EDIT");
    EDIT->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    lower->addWidget(EDIT);

    auto* side = new QVBoxLayout;
    Frame2 = named(new QGroupBox(tab), "Frame2");
    auto* frameLayout = new QFormLayout(Frame2);
    L54 = named(new QLabel(Frame2), "L54");
    LKOPIEN = named(new QSpinBox(Frame2), "LKOPIEN");
    // The spin boxes clamp what is typed or set, so copies stay within 1 to 9999 and the label row
    // within 1 to 9.
    LKOPIEN->setRange(1, 9999);
    LKOPIEN->setValue(1);
    L53 = named(new QLabel(Frame2), "L53");
    LZEILE = named(new QSpinBox(Frame2), "LZEILE");
    LZEILE->setRange(1, 9);
    LZEILE->setValue(1);
    frameLayout->addRow(L54, LKOPIEN);
    frameLayout->addRow(L53, LZEILE);
    Frame2->setVisible(false);
    side->addWidget(Frame2);
    Zaehler = named(new QLabel(tab), "Zaehler");
    Zaehler->setWordWrap(true);
    // Stays hidden until a find of appointments has hour totals to show.
    Zaehler->setVisible(false);
    side->addWidget(Zaehler);
    side->addStretch();
    lower->addLayout(side);
    left->addLayout(lower);
    grid->addLayout(left, 1);

    // The side buttons keep the width of their (wrapped) captions; the lists get the room.
    auto* buttons = new QVBoxLayout;
    ZEIGE = named(new WrapButton(tab), "ZEIGE");
    DFIND = named(new WrapButton(tab), "DFIND");
    MORE = named(new WrapButton(QStringLiteral("..."), tab), "MORE");
    DELDUP = named(new WrapButton(tab), "DELDUP");
    DELDUP->setVisible(false);
    Monitor = named(new WrapButton(QStringLiteral("Monitor"), tab), "Monitor");
    Drucker = named(new WrapButton(tab), "Drucker");
    Drucker->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    // The order in this list is the order on screen from top to bottom.
    for (QPushButton* b : {ZEIGE, DFIND, MORE, DELDUP, Monitor, Drucker})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons);
    return tab;
}

QWidget* Form1::buildLanguageTab()
{
    QWidget* tab = newTab("LanguageTab", this);
    auto* layout = new QVBoxLayout(tab);
    List3 = named(new QTreeView(tab), "List3");
    List3->setRootIsDecorated(false);
    List3->setUniformRowHeights(true);
    List3->setSelectionMode(QAbstractItemView::SingleSelection);
    List3->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view shows the shared table directly and does not own it. The column settings below must
    // follow, since the header has no columns before a model is set.
    List3->setModel(&LangTable());
    for (int c = 0; c < LanguageTable::ColumnCount; ++c) {
        const int w = LanguageTable::ColumnWidthTwips[c];
        // A width of 0 or less marks a column that is kept in the table but not shown.
        List3->setColumnHidden(c, w <= 0);
        if (w > 0)
            List3->setColumnWidth(c, twipsToPixels(w, List3));
    }
    layout->addWidget(List3, 1);
    auto* row = new QHBoxLayout;
    LangEdit = named(new QPushButton(tab), "LangEdit");
    SAVE = named(new QPushButton(tab), "SAVE");
    row->addWidget(LangEdit);
    row->addWidget(SAVE);
    row->addStretch();
    // One caption holds a non-ASCII letter, hence fromUtf8 below. The position is also the index
    // handed to LangDef_Click: 0 English, 1 German, 2 French.
    const char* captions[3] = {"Load default English.txt ", "Lade default Deutsch.txt ", "Load default Français.txt "};
    for (int i = 0; i < 3; ++i) {
        LangDef[i] = new QPushButton(QString::fromUtf8(captions[i]), tab);
        LangDef[i]->setObjectName(QStringLiteral("LangDef_%1").arg(i));
        row->addWidget(LangDef[i]);
    }
    layout->addLayout(row);
    return tab;
}

QWidget* Form1::buildOptionsTab()
{
    QWidget* tab = newTab("OptionsTab", this);
    auto* layout = new QVBoxLayout(tab);

    auto* pathRow = new QHBoxLayout;
    CHANGEPATH = named(new QPushButton(tab), "CHANGEPATH");
    CPFAD = named(new ClickLabel(tab), "CPFAD");
    CPFAD->setToolTip(QStringLiteral("Click to save path to clipboard"));
    CPFAD->setTextInteractionFlags(Qt::NoTextInteraction);
    pathRow->addWidget(CHANGEPATH);
    pathRow->addWidget(CPFAD, 1);
    layout->addLayout(pathRow);

    LSignatur = named(new QLabel(tab), "LSignatur");
    SIGNATUR = named(new QLineEdit(tab), "SIGNATUR");
    // Lets eventFilter see the field lose the focus.
    SIGNATUR->installEventFilter(this);
    LWarten = named(new QLabel(tab), "LWarten");
    MSEC = named(new QLineEdit(tab), "MSEC");
    layout->addWidget(LSignatur);
    layout->addWidget(SIGNATUR);
    layout->addWidget(LWarten);
    layout->addWidget(MSEC);
    PAFirst = named(new QCheckBox(tab), "PAFirst");
    Separator = named(new QCheckBox(tab), "Separator");
    SaveDocs = named(new QCheckBox(tab), "SaveDocs");
    layout->addWidget(PAFirst);
    layout->addWidget(Separator);
    layout->addWidget(SaveDocs);
    EMLImport = named(new QLineEdit(tab), "EMLImport");
    // Read-only stops typing; dropped files still arrive, because the filter set by InstallEmlDrop
    // takes them before the line edit does.
    EMLImport->setReadOnly(true);
    EMLImport->setPlaceholderText(QStringLiteral(".eml"));
    layout->addWidget(EMLImport);
    layout->addStretch();
    return tab;
}

void Form1::setListHeight(int twips)
{
    // The height of the kind is the list's least; a taller window gives the list the rest.
    List1->setMinimumHeight(twipsToPixels(twips, List1));
}

// Called once, after all controls exist; a second call would connect each signal twice and run the
// handlers twice. With this as the context object, Qt drops the connections when the window goes.
void Form1::wireHandlers()
{
    connect(Ok, &QPushButton::clicked, this, [this] { Ok_Click(); });
    connect(ZEIGE, &QPushButton::clicked, this, [this] { ZEIGE_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(EXIT, &QPushButton::clicked, this, [this] { EXIT_Click(); });
    connect(DOHELP, &ClickLabel::clicked, this, [this] { DOHELP_Click(); });
    connect(DOHELP, &ClickLabel::mouseMoved, this, [this] { DOHELP_MouseMove(); });
    connect(List1->header(), &QHeaderView::sectionClicked, this, [this](int c) { List1_ColumnClick(c); });
    connect(List1, &QTreeWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    connect(List1, &ListView::keyPressed, this, [this](int key) { List1_KeyDown(key); });
    // Sent for changes made by code as well, so filling or clearing the list can also run
    // List2_Click.
    connect(List2, &QListWidget::itemSelectionChanged, this, [this] { List2_Click(); });
    connect(List2, &QListWidget::itemDoubleClicked, this, [this] { List2_DblClick(); });
    connect(EDIT, &QPushButton::clicked, this, [this] { EDIT_Click(); });
    connect(CHANGEPATH, &QPushButton::clicked, this, [this] { CHANGEPATH_Click(); });
    connect(CPFAD, &ClickLabel::clicked, this, [this] { CPFAD_Click(); });
    // textChanged also fires on setText, so loading the value runs the same handler as typing it.
    connect(MSEC, &QLineEdit::textChanged, this, [this] { MSEC_Change(); });
    connect(PAFirst, &QCheckBox::stateChanged, this, [this] { PAFirst_Click(); });
    connect(Separator, &QCheckBox::stateChanged, this, [this] { Separator_Click(); });
    connect(SaveDocs, &QCheckBox::stateChanged, this, [this] { SaveDocs_Click(); });
    InstallEmlDrop();
    connect(DELDUP, &QPushButton::clicked, this, [this] { DELDUP_Click(); });
    connect(Drucker, &QPushButton::clicked, this, [this] { Drucker_Click(); });
    connect(List3, &QTreeView::doubleClicked, this, [this] { List3_DblClick(); });
    connect(LangEdit, &QPushButton::clicked, this, [this] { LangEdit_Click(); });
    connect(SAVE, &QPushButton::clicked, this, [this] { SAVE_Click(); });
    // The index is captured by value; a reference to the loop variable would dangle by the time of
    // a click.
    for (int i = 0; i < 3; ++i)
        connect(LangDef[i], &QPushButton::clicked, this, [this, i] { LangDef_Click(i); });
    connect(DFIND, &QPushButton::clicked, this, [this] { DFIND_Click(); });
    connect(MORE, &QPushButton::clicked, this, [this] { MORE_Click(); });
    connect(MonthView1, &MonthView::mouseUp, this, [this] { MonthView1_MouseUp(); });
    connect(Monitor, &QPushButton::clicked, this, [this] { Monitor_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

// Only watches: the event always goes on to the base class, so the filtered widgets behave as
// usual. A move over a tab page, the tab widget or its bar means the pointer has left the help
// link.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SIGNATUR && event->type() == QEvent::FocusOut)
        SIGNATUR_LostFocus();
    else if (event->type() == QEvent::MouseMove && watched != DOHELP)
        SSTab1_MouseMove();
    return QMainWindow::eventFilter(watched, event);
}

// Gets the keys that the focused control did not use up. The list reports its own through
// keyPressed, and both ways end in Form_KeyDown.
void Form1::keyPressEvent(QKeyEvent* e)
{
    Form_KeyDown(e->key());
    QMainWindow::keyPressEvent(e);
}

void Form1::Form_KeyDown(int keyCode)
{
    if (keyCode == Qt::Key_F1)
        DOHELP_Click();
}

void Form1::List1_KeyDown(int keyCode) { Form_KeyDown(keyCode); }

void Form1::DOHELP_MouseMove()
{
    // Moves come in quick succession; the flag makes the colour change once on entering, and
    // SSTab1_MouseMove changes it back once on leaving.
    if (!LinkHover) {
        DOHELP->setTextColor(LinkHoverColour);
        LinkHover = true;
    }
}

void Form1::SSTab1_MouseMove()
{
    if (LinkHover) {
        DOHELP->setTextColor(LinkColour);
        LinkHover = false;
    }
}

void Form1::changeEvent(QEvent* e)
{
    // Qt sends this event for losing activation too; the second test lets just the gain through.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QMainWindow::changeEvent(e);
}

void Form1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Covers the first showing, whether or not an activation event comes with it. Form_Activate
    // may then run twice in a row, which gives the same result as once.
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void Form1::Form_Activate()
{
    List1->setFocus();
    // While monitoring, the label is left alone; otherwise it shows the row count in brackets,
    // such as (12).
    if (!Monitoring)
        ZAE->setText(QStringLiteral("(") + QString::number(List1->rowCount()) + QStringLiteral(")"));
}

void Form1::closeEvent(QCloseEvent* e)
{
    // Form_QueryUnload decides. On false the event is ignored, the window stays open and closed()
    // is not sent, so its receivers can rely on the close having gone through.
    if (Form_QueryUnload()) {
        e->accept();
        emit closed();
    } else
        e->ignore();
}

} // namespace qm::app
