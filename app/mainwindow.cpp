#include "mainwindow.h"

#include "access_point.h"
#include "address_keys.h"
#include "address_row.h"
#include "interface_list.h"
#include "resources.h"
#include "status_text.h"
#include "texts.h"
#include "translations.h"
#include "validation.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <initializer_list>

namespace maro {

namespace {

// The local panel's captions are as wide as this many characters (address_row.h).
constexpr int CAPTION_WIDTH = 10;

// The paddings, in pixels, each kept on both sides of what it names; where two padded widgets
// meet, their paddings add up.
constexpr int PANEL_PAD_X = 8; // the title row and the two panels
constexpr int PANEL_PAD_Y = 5;
constexpr int REFRESH_PAD_X = 10;
constexpr int LOGO_PAD_X = 10;
constexpr int LIST_PAD_X = 10;   // the heading, the entries and the status line
constexpr int BUTTON_PAD_X = 15; // the local panel's buttons
constexpr int BUTTON_PAD_Y = 10; // every button of a panel
constexpr int LAUNCH_PAD_X = 60;
constexpr int STATUS_PAD_BOTTOM = 6;

// The whole check of the way to the access point, retries included, ends within this.
constexpr std::chrono::milliseconds REACH_CHECK_LIMIT(1500);
// Where nothing answers at the access point's address, looking for it on the link takes at most
// this much more.
constexpr std::chrono::milliseconds SEARCH_BUDGET(2000);

// Each address row's default octets, leftmost field first: the one place that reads them.
constexpr Octets LOCAL_IP_DEFAULTS{DEFAULT_LOCAL_IP_BYTE_3, DEFAULT_LOCAL_IP_BYTE_2,
                                   DEFAULT_LOCAL_IP_BYTE_1, DEFAULT_LOCAL_IP_BYTE_0};
constexpr Octets LOCAL_MASK_DEFAULTS{DEFAULT_LOCAL_MASK_BYTE_3, DEFAULT_LOCAL_MASK_BYTE_2,
                                     DEFAULT_LOCAL_MASK_BYTE_1, DEFAULT_LOCAL_MASK_BYTE_0};
constexpr Octets AP_IP_DEFAULTS{DEFAULT_AP_IP_BYTE_3, DEFAULT_AP_IP_BYTE_2, DEFAULT_AP_IP_BYTE_1,
                                DEFAULT_AP_IP_BYTE_0};

/// A raised panel holding rows, one under the other.
QFrame *raisedPanel(const char *name, std::initializer_list<QFrame *> rows) {
    auto *panel = new QFrame;
    panel->setObjectName(QString::fromUtf8(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QFrame *row : rows) {
        layout->addWidget(row, 0, Qt::AlignLeft);
    }
    layout->addStretch();
    return panel;
}

QPushButton *button(const char *name, const char *text) {
    auto *pushButton = new QPushButton(translated(text));
    pushButton->setObjectName(QString::fromUtf8(name));
    pushButton->setAccessibleName(pushButton->text());
    return pushButton;
}

} // namespace

MainWindow::MainWindow(netconfig::Host host, BrowserLauncher launchBrowser, QWidget *parent)
    // Names, infos and up flags from one reading, so they describe the same interfaces.
    : MainWindow(host, std::move(launchBrowser), netconfig::getNetInterfacesUnprobed(host),
                 parent) {}

MainWindow::MainWindow(netconfig::Host host, BrowserLauncher launchBrowser,
                       netconfig::InterfaceLists startup, QWidget *parent)
    : QWidget(parent), host_(std::move(host)), launchBrowser_(std::move(launchBrowser)),
      jobs_(host_) {
    setWindowTitle(QString::fromUtf8(TEXT_WINDOW_TITLE));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTitleFrame());
    layout->addWidget(createRadioButtonLabel(), 0, Qt::AlignLeft);
    interfaceList_ = new InterfaceList(startup);
    interfaceList_->layout()->setContentsMargins(LIST_PAD_X, 0, LIST_PAD_X, 0);
    layout->addWidget(interfaceList_);
    layout->addWidget(createPanels(), 1);
    layout->addWidget(createStatusLabel());

    connect(&jobs_, &Jobs::statusChanged, this, &MainWindow::showStatus);
    connect(&jobs_, &Jobs::busyChanged, this, [this](bool busy) {
        for (QPushButton *commandButton : commandButtons_) {
            commandButton->setEnabled(!busy);
        }
    });
    connect(&jobs_, &Jobs::interfacesRead, this, &MainWindow::rewriteEntries);
    connect(&jobs_, &Jobs::closeReady, this, &QWidget::close);
    // The list shows at once; the DHCP marks follow once the probes, started after the first
    // paint so that it waits for none of them, have answered. The busy cursor waits for that
    // paint too: before it there is no window to show it over, and on X11 it would have the
    // first paint wait for the cursor theme.
    jobs_.startUp(std::move(startup));
    connect(this, &MainWindow::painted, &jobs_, &Jobs::runStartUp);
}

int MainWindow::var() const {
    return interfaceList_->selected();
}

bool MainWindow::isBusy() const {
    return jobs_.isBusy();
}

void MainWindow::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        // Queued, so that whatever waits for the first paint starts once it is on screen.
        QMetaObject::invokeMethod(this, &MainWindow::painted, Qt::QueuedConnection);
    }
}

bool MainWindow::event(QEvent *event) {
    // The layout has already taken a request or a new width when the window sees the event.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
        fitHeight();
    }
    return handled;
}

void MainWindow::fitHeight() {
    const int needed = layout()->totalHeightForWidth(width());
    if (needed == minimumHeight()) {
        return;
    }
    // A window at the height its content needs keeps to it, taller or shorter; one the user
    // made taller only grows where its content would not fit.
    const bool fitted = height() == minimumHeight();
    setMinimumHeight(needed);
    if ((fitted || height() < needed) &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        resize(width(), needed);
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // An address change under way holds the close until it, and its put-back of lost addresses,
    // is done.
    if (!jobs_.requestClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

QWidget *MainWindow::createTitleFrame() {
    auto *titleFrame = new QFrame;
    titleFrame->setObjectName(QStringLiteral("titleFrame"));
    auto *mainText = new QLabel(translated(TEXT_INSTRUCTIONS));
    mainText->setObjectName(QStringLiteral("mainText"));
    QPushButton *refreshButton = button("refreshButton", TEXT_REFRESH);
    connectCommand(refreshButton, [this] { updateInterfacesInfo(); });

    auto *layout = new QHBoxLayout(titleFrame);
    layout->setContentsMargins(PANEL_PAD_X, PANEL_PAD_Y, PANEL_PAD_X + REFRESH_PAD_X, PANEL_PAD_Y);
    layout->setSpacing(REFRESH_PAD_X);
    layout->addWidget(mainText);
    layout->addStretch();
    layout->addWidget(refreshButton);
    return titleFrame;
}

QLabel *MainWindow::createRadioButtonLabel() {
    auto *radioButtonLabel = new QLabel(translated(TEXT_AVAILABLE_INTERFACES));
    radioButtonLabel->setObjectName(QStringLiteral("radioButtonLabel"));
    QFont heading(QStringLiteral("Helvetica"), 11);
    heading.setStyleHint(QFont::SansSerif); // where no Helvetica is installed
    radioButtonLabel->setFont(heading);
    radioButtonLabel->setContentsMargins(LIST_PAD_X, 0, LIST_PAD_X, 0);
    return radioButtonLabel;
}

QWidget *MainWindow::createPanels() {
    QFrame *leftFrame = createLocalPanel();
    QFrame *rightFrame = createAccessPointPanel();
    QFrame *logoFrame = createLogoFrame();

    auto *panels = new QWidget;
    auto *layout = new QHBoxLayout(panels);
    // The space the window has to spare goes between the panels and the logo.
    layout->setContentsMargins(PANEL_PAD_X, PANEL_PAD_Y, LOGO_PAD_X, PANEL_PAD_Y);
    layout->setSpacing(0);
    layout->addWidget(leftFrame);
    layout->addSpacing(PANEL_PAD_X + PANEL_PAD_X);
    layout->addWidget(rightFrame);
    layout->addSpacing(PANEL_PAD_X + LOGO_PAD_X);
    layout->addStretch();
    layout->addWidget(logoFrame, 0, Qt::AlignVCenter);
    return panels;
}

QFrame *MainWindow::createLocalPanel() {
    QFrame *localIpFrame =
        createAddressRow({"localIpFrame", "localIpLabel", TEXT_LOCAL_IP, CAPTION_WIDTH,
                          "localIpEntry_", "localIpLabel_point_", LOCAL_IP_DEFAULTS},
                         localIp_);
    QFrame *localMaskFrame =
        createAddressRow({"localMaskFrame", "localMaskLabel", TEXT_LOCAL_MASK, CAPTION_WIDTH,
                          "localMaskEntry_", "localMaskLabel_point_", LOCAL_MASK_DEFAULTS},
                         localMask_);
    return raisedPanel("leftFrame", {localIpFrame, localMaskFrame, createLocalButtonsRow()});
}

QFrame *MainWindow::createAccessPointPanel() {
    QFrame *apIpFrame = createAddressRow({"apIpFrame", "apIpLabel", TEXT_ACCESS_POINT_IP, 0,
                                          "apIpEntry_", "apIpLabel_point_", AP_IP_DEFAULTS},
                                         apIp_);
    return raisedPanel("rightFrame", {apIpFrame, createAccessPointButtonsRow()});
}

QFrame *MainWindow::createLocalButtonsRow() {
    auto *localIpButtonsFrame = new QFrame;
    localIpButtonsFrame->setObjectName(QStringLiteral("localIpButtonsFrame"));
    QPushButton *addButton = button("addButton", TEXT_ADD_IP);
    QPushButton *deleteButton = button("deleteButton", TEXT_DELETE_IP);
    QPushButton *dhcpButton = button("dhcpButton", TEXT_SET_DHCP_IP);
    connectCommand(addButton, [this] { addIp(); });
    connectCommand(deleteButton, [this] { deleteIp(); });
    connectCommand(dhcpButton, [this] { setDhcp(); });
    // Enter in either row is a click, refused the same way while the window is busy.
    for (const AddressRow *row : {&localIp_, &localMask_}) {
        connect(row->keys, &AddressKeys::entered, addButton, &QPushButton::click);
    }

    auto *layout = new QHBoxLayout(localIpButtonsFrame);
    layout->setContentsMargins(BUTTON_PAD_X, BUTTON_PAD_Y, BUTTON_PAD_X, BUTTON_PAD_Y);
    layout->setSpacing(BUTTON_PAD_X + BUTTON_PAD_X);
    layout->addWidget(addButton);
    layout->addWidget(deleteButton);
    layout->addWidget(dhcpButton);
    return localIpButtonsFrame;
}

QFrame *MainWindow::createAccessPointButtonsRow() {
    auto *apIpButtonsFrame = new QFrame;
    apIpButtonsFrame->setObjectName(QStringLiteral("apIpButtonsFrame"));
    QPushButton *launchButton = button("launchButton", TEXT_CONNNECT_TO_AP);
    connect(launchButton, &QPushButton::clicked, this,
            [this] { runAction([this] { launchWebBrowser(); }); });
    connect(apIp_.keys, &AddressKeys::entered, launchButton, &QPushButton::click);

    auto *layout = new QHBoxLayout(apIpButtonsFrame);
    layout->setContentsMargins(LAUNCH_PAD_X, BUTTON_PAD_Y, LAUNCH_PAD_X, BUTTON_PAD_Y);
    layout->addWidget(launchButton);
    return apIpButtonsFrame;
}

QFrame *MainWindow::createLogoFrame() {
    auto *logoFrame = new QFrame;
    logoFrame->setObjectName(QStringLiteral("logoFrame"));
    auto *layout = new QVBoxLayout(logoFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The logo is optional: without its file the frame stays empty.
    const QString logoPath = resource_path(QString::fromUtf8(LOGO_FILE));
    if (QFileInfo::exists(logoPath)) {
        auto *logo = new QLabel;
        logo->setObjectName(QStringLiteral("logo"));
        // Named, the format needs no guessing, for which Qt would load every image plugin.
        QImageReader reader(logoPath, "png");
        reader.setAutoDetectImageFormat(false);
        logo->setPixmap(QPixmap::fromImage(reader.read()));
        layout->addWidget(logo, 0, Qt::AlignLeft);
    }
    return logoFrame;
}

QLabel *MainWindow::createStatusLabel() {
    statusLabel_ = new QLabel;
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setAccessibleName(translated(ACCESSIBLE_STATUS));
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLabel_->setContentsMargins(LIST_PAD_X, 0, LIST_PAD_X, STATUS_PAD_BOTTOM);
    // As wide as the window and never wider, however long a sentence or netsh's message: a
    // sentence that does not fit wraps onto more lines, and the window's height follows
    // (fitHeight). One line is reserved from the start, so a short first report leaves the
    // window as it is.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    statusLabel_->setSizePolicy(policy);
    statusLabel_->setWordWrap(true);
    statusLabel_->setMinimumHeight(statusLabel_->fontMetrics().height() + STATUS_PAD_BOTTOM);
    return statusLabel_;
}

void MainWindow::updateInterfacesInfo() {
    jobs_.refresh();
}

void MainWindow::rewriteEntries(const netconfig::InterfaceLists &fresh) {
    const QStringList newcomers = interfaceList_->show(fresh);
    if (!newcomers.isEmpty()) {
        report(newcomersText(newcomers));
    }
}

bool MainWindow::launchWebBrowser() {
    if (!checkRow(apIp_, isValidAddress, invalidAddressText)) {
        return false;
    }
    const QString address = apIp_.dottedText();
    const bool opened = launchBrowser_(address);
    const QString launched = browserText(opened, address);
    report(launched);
    checkAccessPoint(address, opened ? QString() : launched + u' ');
    return opened;
}

void MainWindow::checkAccessPoint(const QString &address, const QString &prefix) {
    // The link-layer check speaks IPv4 only (a valid address with a colon is IPv6), and needs
    // an interface to look through.
    if (var() == 0 || address.contains(u':')) {
        return;
    }
    const QString name = interfaceList_->selectedName();
    // The subnet is the one Add IP would put the local address in.
    QString mask = localMask_.dottedText();
    if (!isNetmaskText(mask)) {
        mask = dottedText(LOCAL_MASK_DEFAULTS);
    }
    jobs_.check(
        [host = host_, name, address, mask, closing = jobs_.closing()] {
            return netconfig::connectOutcome(host, name, address, mask, REACH_CHECK_LIMIT,
                                             SEARCH_BUDGET, closing);
        },
        [this, name, address, prefix](const netconfig::ApOutcome &outcome) {
            takeFound(outcome);
            report(prefix + reachText(outcome, name, address));
        });
}

void MainWindow::takeFound(const netconfig::ApOutcome &outcome) {
    using Kind = netconfig::ApOutcomeKind;
    switch (outcome.kind) {
    case Kind::FoundWebPage:
    case Kind::FoundNoWebPage:
        apIp_.setDottedText(outcome.found.first().address);
        break;
    case Kind::FoundInAnotherSubnet:
        // The offered local address is free within the /24 around the find.
        apIp_.setDottedText(outcome.found.first().address);
        localIp_.setDottedText(outcome.found.first().localAddress);
        localMask_.setDottedText(dottedText(LOCAL_MASK_DEFAULTS));
        break;
    case Kind::FoundInAnotherInterfacesSubnet:
        // No local address would reach the find while another interface has its subnet.
    case Kind::NoAddressInSubnet:
    case Kind::NoLink:
    case Kind::NoWebServer:
    case Kind::Reachable:
    case Kind::AnswersElsewhere:
    case Kind::NoAnswer:
        break;
    }
}

std::optional<QString> MainWindow::interfaceToActOn() {
    if (var() == 0) {
        report(translated(STATUS_NO_INTERFACE));
        return std::nullopt;
    }
    return interfaceList_->selectedName();
}

void MainWindow::addIp() {
    const std::optional<QString> name = interfaceToActOn();
    // The mask is only looked at once the address is right. A loopback address is refused
    // only here: Delete IP can still remove one that got there.
    if (!name || !checkRow(localIp_, isValidAddress, invalidAddressText) ||
        !checkRow(localIp_, isValidLocalAddress, loopbackText) ||
        !checkRow(localMask_, isValidMask, invalidMaskText)) {
        return;
    }
    const QString address = localIp_.dottedText();
    const QString mask = localMask_.dottedText();
    jobs_.runCommand(addingText(address, mask, *name),
                     [host = host_, name = *name, address, mask,
                      wasDhcp = interfaceList_->selectedIsDhcp(), besideLease = besideLease_,
                      ontoBare = ontoBare_] {
                         const netconfig::AddOutcome outcome =
                             wasDhcp ? netconfig::addIpAddressBesideLease(host, name, address, mask,
                                                                          (*besideLease)[name])
                                     : netconfig::addIpAddress(host, name, address, mask);
                         netconfig::noteAddOntoBare(outcome, address, (*ontoBare)[name]);
                         return addReport(outcome, address, mask, name, wasDhcp);
                     });
}

void MainWindow::deleteIp() {
    const std::optional<QString> name = interfaceToActOn();
    if (!name || !checkRow(localIp_, isValidAddress, invalidAddressText)) {
        return;
    }
    const QString address = localIp_.dottedText();
    jobs_.runCommand(
        deletingText(address, *name),
        [host = host_, name = *name, address, besideLease = besideLease_, ontoBare = ontoBare_] {
            const std::optional<hostshell::CommandResult> result =
                netconfig::deleteIpAddress(host, name, address, (*ontoBare)[name]);
            // Only an address that went tells the record of what stands beside the lease.
            const bool dhcpOnlyAgain =
                result && result->ok &&
                netconfig::forgetBesideLease(host, name, address, (*besideLease)[name]);
            return deleteReport(result, dhcpOnlyAgain, address, name);
        });
}

void MainWindow::setDhcp() {
    const std::optional<QString> name = interfaceToActOn();
    if (!name) {
        return;
    }
    jobs_.runCommand(settingDhcpText(*name),
                     [host = host_, name = *name, onDhcp = interfaceList_->selectedIsDhcp(),
                      besideLease = besideLease_, ontoBare = ontoBare_] {
                         const netconfig::DhcpOutcome outcome =
                             netconfig::returnToDhcp(host, name, onDhcp, (*besideLease)[name]);
                         // Back on DHCP, nothing of what was added stands on the interface any
                         // more.
                         if (outcome.result.ok) {
                             ontoBare->remove(name);
                         }
                         return dhcpReport(outcome, name);
                     });
}

void MainWindow::connectCommand(QPushButton *commandButton, std::function<void()> action) {
    commandButtons_.append(commandButton);
    // The button is disabled while the window is busy; the check holds for any other way of
    // clicking it too.
    connect(commandButton, &QPushButton::clicked, this, [this, action = std::move(action)] {
        if (!jobs_.isBusy()) {
            runAction(action);
        }
    });
}

void MainWindow::runAction(const std::function<void()> &action) {
    try {
        action();
    } catch (const std::exception &error) {
        jobs_.reportError(error);
    }
}

void MainWindow::showStatus(const QString &text) {
    statusLabel_->setText(text);
    // The name says what the line is and what it says; Qt announces each new name to
    // assistive technology.
    statusLabel_->setAccessibleName(text.isEmpty()
                                        ? translated(ACCESSIBLE_STATUS)
                                        : translated(ACCESSIBLE_STATUS_REPORT).arg(text));
}

void MainWindow::report(const QString &text) {
    jobs_.report(text);
}

bool MainWindow::checkRow(const AddressRow &row, RowCheck valid, RowRefusal refusal) {
    const QString text = row.dottedText();
    if (valid(text, row.caption)) {
        return true;
    }
    report(refusal(row.fieldName(), text));
    return false;
}

} // namespace maro
