/*
 * The main window: a toolbar whose buttons open the payer, title, remittance, report, portfolio
 * and settings screens over the shared TDTM, a status bar with a clock, the date, the version and
 * a warning about the login's rights, and a centred picture on the child-window area. The
 * constructor builds the widgets, then starts the one-second clock and FormCreate. FormCreate
 * either waits for a connection begun at the program's start or connects at once, and then checks
 * the login's rights and opens the parameters query. The first show creates the working folders.
 * Closing asks for confirmation and closes the report windows, and destruction disconnects the
 * TDTM.
 */
#include "app/TFMenu.h"

#include "common/Files.h"
#include "common/ProgramFolder.h"
#include "data/ConnectionRights.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "lifecycle/TFRemessas.h"
#include "payers/TFCadSacado.h"
#include "portfolio/TFCarteira.h"
#include "remittance/TFArquivo.h"
#include "remittance/TFConsulta.h"
#include "reports/TFRelStatusSacado.h"
#include "reports/TFRelTitulos.h"
#include "settings/TFConfiguracao.h"
#include "titles/TFCadTitulo.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui_TFMenu.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The window's centred artwork, the product's name in its colours: a
// picture drawn at build time, in the density that suits the screen.
QPixmap artwork(qreal pixelRatio)
{
    // Any ratio above 1 takes the double-density picture: a 1.5 screen gets 2x.png.
    QPixmap picture(pixelRatio > 1 ? QStringLiteral(":/artwork/2x.png") : QStringLiteral(":/artwork/1x.png"));
    // The 2x picture is 720 pixels wide, which gives a ratio of 2.0, so both pictures lay out 360
    // units wide. A missing resource stays null and the label shows nothing.
    if (!picture.isNull())
        picture.setDevicePixelRatio(picture.width() / 360.0);
    return picture;
}

} // namespace

// Only a reference to the TDTM is kept: the TDTM has to outlive this window and every screen
// opened from it.
TFMenu::TFMenu(TDTM& dtm, QWidget* parent)
    : QMainWindow(parent)
    , m_dtm(dtm)
    , m_ui(std::make_unique<Ui::TFMenu>())
{
    // Comes first: the mdiArea, ToolBar1 and StatusBar1 used below come from the generated form.
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Varnel Web"));
    // A fixed 839 by 558 window, which cannot be resized.
    setFixedSize(839, 558);
    // Centred on the screen when it is first shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A white window background set through the palette.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // Panel1: the thin strip above the toolbar.
    auto* panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(5);
    // Put in the menu bar's place, above the toolbar.
    setMenuWidget(panel1);

    // Image1 sits on the viewport of the child-window area, below any report window.
    m_image = new QLabel(m_ui->mdiArea->viewport());
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setPixmap(artwork(devicePixelRatioF()));
    // A layout on the viewport keeps the label centred as the area changes size. Child windows are
    // drawn over it.
    auto* imageLayout = new QGridLayout(m_ui->mdiArea->viewport());
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->addWidget(m_image, 0, 0, Qt::AlignCenter);

    // Built before the clock and FormCreate: Timer1Timer writes m_panels, and afterConnecting
    // writes m_rightsWarning.
    buildToolbar();
    buildStatusBar();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TFMenu::Timer1Timer);
    // The first tick comes after one second, so the clock and date panels stay empty until then.
    m_timer->start();

    // Last, so that every widget that FormCreate and afterConnecting reach already exists.
    FormCreate();
}

// Disconnects the shared TDTM when the main window is destroyed. The TDTM object itself is not
// freed here.
TFMenu::~TFMenu()
{
    // FormDestroy
    m_dtm.disconnect();
}

QMdiArea* TFMenu::mdiArea() const
{
    return m_ui->mdiArea;
}

// Each button is appended to the toolbar, so the order of the calls in buildToolbar is the order
// on screen. The button is returned so that the caller can connect it.
QToolButton* TFMenu::addToolButton(const QString& objectName, const QString& caption, const QIcon& icon)
{
    auto* button = new QToolButton(m_ui->ToolBar1);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumSize(75, 36);
    button->setCursor(Qt::PointingHandCursor);
    m_ui->ToolBar1->addWidget(button);
    return button;
}

void TFMenu::buildToolbar()
{
    m_ui->ToolBar1->setFixedHeight(41);

    QToolButton* sacado = addToolButton(QStringLiteral("ToolButton1"), QStringLiteral("Sacado"),
        ThemeIcon(QStringLiteral("system-users"), QStyle::SP_DirHomeIcon));
    connect(sacado, &QToolButton::clicked, this, &TFMenu::ToolButton1Click);
    QToolButton* titulos7 = addToolButton(QStringLiteral("ToolButton7"), QStringLiteral("Títulos"),
        ThemeIcon(QStringLiteral("x-office-document"), QStyle::SP_FileIcon));
    connect(titulos7, &QToolButton::clicked, this, &TFMenu::ToolButton7Click);
    QToolButton* gerarArquivo = addToolButton(QStringLiteral("ToolButton2"), QStringLiteral("Gerar Arquivo"),
        ThemeIcon(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton));
    connect(gerarArquivo, &QToolButton::clicked, this, &TFMenu::ToolButton2Click);
    QToolButton* enviar = addToolButton(QStringLiteral("ToolButton3"), QStringLiteral("Enviar Arquivos"),
        ThemeIcon(QStringLiteral("network-transmit"), QStyle::SP_ArrowUp));
    connect(enviar, &QToolButton::clicked, this, &TFMenu::ToolButton3Click);
    QToolButton* remessas = addToolButton(QStringLiteral("ToolButton8"), QStringLiteral("Remessas"),
        ThemeIcon(QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView));
    connect(remessas, &QToolButton::clicked, this, &TFMenu::ToolButton8Click);

    QToolButton* reports = addToolButton(QStringLiteral("ToolButton4"), QStringLiteral("Relatórios"),
        ThemeIcon(QStringLiteral("document-print"), QStyle::SP_FileDialogDetailedView));
    // The menu is owned by its button. InstantPopup opens the menu when the button is pressed, so
    // the button has no click action of its own.
    m_popupMenu = new QMenu(reports);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu"));
    QAction* statusDoSacado = m_popupMenu->addAction(QStringLiteral("Status do Sacado"));
    statusDoSacado->setObjectName(QStringLiteral("StatusdoSacado1"));
    // StatusdoSacado1Click / tulos1Click: a new report window at each choice.
    connect(statusDoSacado, &QAction::triggered, this,
        [this] { TFrmModeloRel::openIn(mdiArea(), new TFRelStatusSacado(m_dtm)); });
    QAction* titulos = m_popupMenu->addAction(QStringLiteral("Títulos"));
    titulos->setObjectName(QStringLiteral("tulos1"));
    connect(titulos, &QAction::triggered, this, [this] { TFrmModeloRel::openIn(mdiArea(), new TFRelTitulos(m_dtm)); });
    reports->setMenu(m_popupMenu);
    reports->setPopupMode(QToolButton::InstantPopup);

    QToolButton* carteira = addToolButton(QStringLiteral("btnCarteira"), QStringLiteral("Carteira"),
        ThemeIcon(QStringLiteral("office-chart-bar"), QStyle::SP_FileDialogContentsView));
    connect(carteira, &QToolButton::clicked, this, &TFMenu::CarteiraClick);

    QToolButton* configuracoes = addToolButton(QStringLiteral("ToolButton6"), QStringLiteral("Configurações"),
        ThemeIcon(QStringLiteral("preferences-system"), QStyle::SP_FileDialogInfoView));
    connect(configuracoes, &QToolButton::clicked, this, &TFMenu::ToolButton6Click);
    QToolButton* sair = addToolButton(QStringLiteral("ToolButton5"), QStringLiteral("Sair"),
        ThemeIcon(QStringLiteral("application-exit"), QStyle::SP_DialogCloseButton));
    // Goes through closeEvent, and so through its confirmation, like any other close.
    connect(sair, &QToolButton::clicked, this, &QWidget::close); // ToolButton5Click
}

// The registries and the company screen: a fresh window at each click, modal,
// freed when it returns. The selection window is modeless, one at most.
void TFMenu::ToolButton1Click()
{
    // A local dialog: exec blocks until it closes, and the dialog is freed on return.
    TFCadSacado window(m_dtm, this);
    window.exec();
}

void TFMenu::ToolButton7Click()
{
    TFCadTitulo window(m_dtm, this);
    window.exec();
}

void TFMenu::ToolButton2Click()
{
    // One selection window at most, modeless.
    if (!m_consulta) {
        // Created on the first click only. Later clicks reuse the window: showNormal restores it
        // if it is minimised, and raise and activateWindow bring it to the front.
        m_consulta = new TFConsulta(m_dtm, this);
        m_consulta->show();
    }
    m_consulta->showNormal();
    m_consulta->raise();
    m_consulta->activateWindow();
}

void TFMenu::ToolButton3Click()
{
    TFArquivo window(m_dtm, this);
    window.exec();
}

// The portfolio: a resizable child window, its charts following its size.
// A title of its lists opens on the title screen.
void TFMenu::CarteiraClick()
{
    // Deleted when closed, like its sub-window. Each click adds one more portfolio window.
    auto* window = new TFCarteira(m_dtm);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setTitleOpener([this, window](int codTitulo) {
        TFCadTitulo titles(m_dtm, window);
        // When locate finds no open title with that code, a message is shown and no title screen
        // opens.
        if (!titles.locate(codTitulo)) {
            MessageBox::information(window,
                QStringLiteral("O título não está mais em aberto: a tela de títulos lista só os títulos em aberto."));
            return;
        }
        titles.exec();
    });
    QMdiSubWindow* sub = mdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    // Fills the child-window area, over the picture.
    sub->showMaximized();
}

void TFMenu::ToolButton8Click()
{
    // One remittance history at most, modeless, like the selection window.
    if (!m_remessas) {
        m_remessas = new TFRemessas(m_dtm, this);
        m_remessas->show();
    }
    m_remessas->showNormal();
    m_remessas->raise();
    m_remessas->activateWindow();
}

void TFMenu::ToolButton6Click()
{
    TFConfiguracao form(m_dtm, this);
    form.exec();
}

void TFMenu::buildStatusBar()
{
    // The panels are, in order, the time, the date, the version and a fixed name. Their widths are
    // in pixels.
    static constexpr int widths[4] = { 60, 70, 70, 50 };
    static constexpr Qt::Alignment alignments[4]
        = { Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter };
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(m_ui->StatusBar1);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        m_panels[i]->setAlignment(alignments[i]);
        m_ui->StatusBar1->addWidget(m_panels[i]);
    }
    m_panels[2]->setText(QStringLiteral("Versão: 3.0"));
    // Shown only for a login with more rights than the program needs.
    m_rightsWarning = new QLabel(m_ui->StatusBar1);
    m_rightsWarning->setObjectName(QStringLiteral("lblAvisoPermissoes"));
    // Dark red and bold through its palette and font: a style sheet would
    // bring Qt's style sheet machinery into every start.
    QPalette warningColour = m_rightsWarning->palette();
    warningColour.setColor(QPalette::WindowText, QColor(0xa0, 0x00, 0x00));
    m_rightsWarning->setPalette(warningColour);
    QFont bold = m_rightsWarning->font();
    bold.setBold(true);
    m_rightsWarning->setFont(bold);
    m_rightsWarning->hide();
    // A stretch of 1 gives the warning the width left over after the four panels.
    m_ui->StatusBar1->addWidget(m_rightsWarning, 1);
}

void TFMenu::showExcessRights()
{
    // The program works either way; a failed check only loses the warning.
    const Result<ConnectionRights> rights = m_dtm.connectionRights();
    // When the rights cannot be read, the warning is empty and the label is hidden.
    const QString warning = rights ? ExcessRightsWarning(*rights, m_dtm.settings().user) : QString();
    m_rightsWarning->setText(warning);
    m_rightsWarning->setToolTip(warning);
    m_rightsWarning->setVisible(!warning.isEmpty());
}

void TFMenu::FormCreate()
{
    // Begun at the program's start: the window shows while it finishes.
    if (m_dtm.isConnecting()) {
        // SingleShotConnection drops the connection after its first emission, so afterConnecting
        // runs once, with the outcome of the connection begun at start.
        connect(&m_dtm, &TDTM::connectingFinished, this, &TFMenu::afterConnecting, Qt::SingleShotConnection);
        return;
    }
    // No connection is pending, so it is made now, before the constructor returns.
    afterConnecting(m_dtm.connect());
}

void TFMenu::afterConnecting(const Status& connected)
{
    // A failed connection shows its error and skips the rights check and the parameters.
    if (!connected) {
        MessageBox::error(this, connected.error());
        return;
    }
    showExcessRights();
    // Already read as the connection opened, when it opened at start.
    if (m_dtm.qyParametros().isOpen())
        return;
    // An opening that fails is shown as an error. The window stays open either way.
    if (Status s = m_dtm.qyParametros().open(); !s)
        MessageBox::error(this, s.error());
}

void TFMenu::FormShow()
{
    const QString folder = ProgramFolder();
    // Creates the Pendentes and Enviados folders under the program folder.
    for (const QString& name : { QStringLiteral("Pendentes"), QStringLiteral("Enviados") })
        CreateWorkingFolder(folder + name);
}

void TFMenu::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // showEvent comes again after the window is minimised and restored. The flag keeps FormShow to
    // the first show.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFMenu::Timer1Timer()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_panels[0]->setText(now.toString(QStringLiteral("HH:mm:ss")));
    m_panels[1]->setText(now.toString(QStringLiteral("dd/MM/yyyy")));
    // Rewritten with the same text at every tick.
    m_panels[3]->setText(QStringLiteral("Quorvex"));
}

void TFMenu::closeEvent(QCloseEvent* event)
{
    // FormClose
    if (MessageBox::question(this, QStringLiteral("Confirmação de Saida"), QStringLiteral("Deseja Sair do Sistema"),
            MessageBox::Answer::Yes)) {
        // On Yes, the child windows are closed first and then the close is accepted. Any other
        // answer ignores the event and leaves the window open.
        m_ui->mdiArea->closeAllSubWindows();
        event->accept();
    } else {
        event->ignore();
    }
}
