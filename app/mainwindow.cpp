#include "mainwindow.h"

#include "access_point.h"
#include "address_keys.h"
#include "resources.h"
#include "texts.h"
#include "translations.h"
#include "validation.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

namespace maro {

namespace {

// Widths are counted in characters of the widget's own font, as wide as its "0".
constexpr int FIELD_WIDTH = 3;
constexpr int CAPTION_WIDTH = 10;
constexpr int DOT_WIDTH = 1;

// The paddings, in pixels, each kept on both sides of what it names; where two padded widgets
// meet, their paddings add up.
constexpr int PANEL_PAD_X = 8; // the title row and the two panels
constexpr int PANEL_PAD_Y = 5;
constexpr int REFRESH_PAD_X = 10;
constexpr int LOGO_PAD_X = 10;
constexpr int LIST_PAD_X = 10; // the heading, the entries and the status line
constexpr int CAPTION_PAD_X = 5;
constexpr int FIELD_PAD_X = 1;
constexpr int DOT_PAD_X = 0;
constexpr int ADDRESS_PAD_Y = 10; // every widget of an address row
constexpr int BUTTON_PAD_X = 15;  // the local panel's buttons
constexpr int BUTTON_PAD_Y = 10;  // every button of a panel
constexpr int LAUNCH_PAD_X = 60;
constexpr int STATUS_PAD_BOTTOM = 6;

// The whole check of the way to the access point, retries included, ends within this.
constexpr std::chrono::milliseconds REACH_CHECK_LIMIT(1500);
// Where nothing answers at the access point's address, looking for it on the link takes at most
// this much more.
constexpr std::chrono::milliseconds SEARCH_BUDGET(2000);

// Each address row's default octets, leftmost field first: the one place that reads them.
using Octets = std::array<const char *, 4>;
constexpr Octets LOCAL_IP_DEFAULTS{DEFAULT_LOCAL_IP_BYTE_3, DEFAULT_LOCAL_IP_BYTE_2,
                                   DEFAULT_LOCAL_IP_BYTE_1, DEFAULT_LOCAL_IP_BYTE_0};
constexpr Octets LOCAL_MASK_DEFAULTS{DEFAULT_LOCAL_MASK_BYTE_3, DEFAULT_LOCAL_MASK_BYTE_2,
                                     DEFAULT_LOCAL_MASK_BYTE_1, DEFAULT_LOCAL_MASK_BYTE_0};
constexpr Octets AP_IP_DEFAULTS{DEFAULT_AP_IP_BYTE_3, DEFAULT_AP_IP_BYTE_2, DEFAULT_AP_IP_BYTE_1,
                                DEFAULT_AP_IP_BYTE_0};

// What the inventory's info text reads for an interface without addresses.
const QString EMPTY_INTERFACE_INFO = QStringLiteral("( ) ");

int characterWidth(const QWidget *widget) {
    return widget->fontMetrics().horizontalAdvance(u'0');
}

/// An address field: as wide as FIELD_WIDTH characters plus its frame, whatever the style, and
/// no wider when its panel is (a line edit stretches by default).
class OctetField : public QLineEdit {
public:
    explicit OctetField(const QString &text) : QLineEdit(text) {
        setSizePolicy(QSizePolicy::Fixed, sizePolicy().verticalPolicy());
    }

    QSize sizeHint() const override {
        ensurePolished();
        // QLineEdit keeps 2 px between its frame and the text on either side, and needs one
        // more pixel for the cursor after the last digit. Only the frame itself is added: the
        // style's own size for a line edit pads it for a word (27 px more under windowsvista).
        constexpr int innerMargins = 2 * 2 + 1;
        const QMargins margins = textMargins();
        QStyleOptionFrame option;
        initStyleOption(&option);
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        const int width = FIELD_WIDTH * characterWidth(this) + innerMargins + margins.left() +
                          margins.right() + 2 * frame;
        return {width, QLineEdit::sizeHint().height()};
    }

    QSize minimumSizeHint() const override { return sizeHint(); }
};

QString dottedText(const Octets &octets) {
    QStringList parts;
    for (const char *octet : octets) {
        parts.append(QString::fromUtf8(octet));
    }
    return parts.join(u'.');
}

QString entryText(const QString &name, const QString &info) {
    return name + u' ' + info;
}

/// A failed command's own message on one line, or a note that it gave none.
QString commandMessage(const hostshell::CommandResult &result) {
    const QString message = hostshell::console_text(result.output).simplified();
    return message.isEmpty() ? translated(STATUS_NO_MESSAGE) : message;
}

/// What Add IP did to the interface, on one line: the addresses the add cost it are named, and
/// an interface that was on DHCP and had to have its lease put back is static now.
QString addReport(const netconfig::AddOutcome &outcome, const QString &address, const QString &mask,
                  const QString &name, bool wasDhcp) {
    if (outcome.keptDhcp) {
        return translated(STATUS_ADDED_STAYS_ON_DHCP).arg(address, mask, name);
    }
    if (outcome.lost.isEmpty()) {
        return outcome.result.ok ? translated(STATUS_ADDED).arg(address, mask, name)
                                 : translated(STATUS_ADD_FAILED)
                                       .arg(address, mask, name, commandMessage(outcome.result));
    }
    const QString separator = QStringLiteral(", ");
    if (!outcome.result.ok) {
        return translated(STATUS_PUT_BACK_FAILED)
            .arg(address, mask, name, outcome.lost.mid(outcome.putBack.size()).join(separator),
                 commandMessage(outcome.result));
    }
    return translated(wasDhcp ? STATUS_ADDED_PUT_BACK_OFF_DHCP : STATUS_ADDED_PUT_BACK)
        .arg(address, mask, name, outcome.putBack.join(separator));
}

/// What Set DHCP did: an interface on DHCP that had addresses beside its lease is on DHCP only
/// again once they are gone.
QString dhcpReport(const netconfig::DhcpOutcome &outcome, const QString &name) {
    if (outcome.besideLease) {
        return outcome.result.ok
                   ? translated(STATUS_DHCP_ONLY_AGAIN)
                         .arg(name, outcome.removed.join(QStringLiteral(", ")))
                   : translated(STATUS_DHCP_ONLY_FAILED).arg(name, commandMessage(outcome.result));
    }
    return outcome.result.ok
               ? translated(STATUS_DHCP_SET).arg(name)
               : translated(STATUS_DHCP_FAILED).arg(name, commandMessage(outcome.result));
}

/// The caption as the status line names the field: "Access Point IP:" becomes "Access Point IP".
QString fieldName(const QLabel *caption) {
    QString name = caption->text();
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    return name;
}

/// What the check found, and where nothing answers, what the search of the link found.
struct Reach {
    netconfig::ApCheck check;
    QList<netconfig::ApCandidate> found;
};

QString foundText(const QList<netconfig::ApCandidate> &found, const QString &address) {
    const netconfig::ApCandidate &best = found.first();
    QString text = !best.subnetInterface.isEmpty()
                       ? translated(STATUS_FOUND_IN_ANOTHER_INTERFACES_SUBNET)
                             .arg(address, best.address, best.subnetInterface)
                   : !best.localAddress.isEmpty()
                       ? translated(STATUS_FOUND_IN_ANOTHER_SUBNET)
                             .arg(address, best.address, best.localAddress)
                       : translated(best.webPage ? STATUS_FOUND_WEB_PAGE : STATUS_FOUND_NO_WEB_PAGE)
                             .arg(address, best.address);
    if (found.size() > 1) {
        text += u' ' + translated(STATUS_FOUND_MORE, static_cast<int>(found.size() - 1));
    }
    return text;
}

QString reachText(const Reach &reach, const QString &name, const QString &address) {
    const netconfig::ApCheck &check = reach.check;
    switch (check.reach) {
    case netconfig::ApReach::NoAddressInSubnet:
        return translated(STATUS_REACH_NO_ADDRESS).arg(name, check.subnet);
    case netconfig::ApReach::NoLink:
        return translated(STATUS_REACH_NO_LINK).arg(name);
    case netconfig::ApReach::NoWebServer:
        return translated(STATUS_REACH_NO_WEB_SERVER).arg(address, name);
    case netconfig::ApReach::Reachable:
        return translated(STATUS_REACH_OK).arg(address, name);
    case netconfig::ApReach::NoAnswer:
        break;
    }
    if (!check.answeringInterface.isEmpty()) {
        return translated(STATUS_REACH_ANSWERS_ELSEWHERE)
            .arg(address, name, check.answeringInterface);
    }
    return reach.found.isEmpty() ? translated(STATUS_REACH_NO_ANSWER).arg(address, name)
                                 : foundText(reach.found, address);
}

QFrame *raisedPanel(const char *name) {
    auto *panel = new QFrame;
    panel->setObjectName(QString::fromUtf8(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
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
    : QWidget(parent), host_(std::move(host)), launchBrowser_(std::move(launchBrowser)),
      jobs_(host_) {
    setWindowTitle(QString::fromUtf8(TEXT_WINDOW_TITLE));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTitleFrame());
    layout->addWidget(createRadioButtonLabel(), 0, Qt::AlignLeft);
    // Names, infos and up flags from one reading, so they describe the same interfaces.
    netconfig::InterfaceLists startup = netconfig::getNetInterfacesUnprobed(host_);
    interfacesNames_ = startup.interfacesNames;
    layout->addWidget(createInterfaceSelector(startup));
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
    return std::max(interfaceGroup_->checkedId(), 0);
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

QWidget *MainWindow::createInterfaceSelector(const netconfig::InterfaceLists &startup) {
    auto *selector = new QWidget;
    selector->setObjectName(QStringLiteral("interfaceSelector"));
    auto *layout = new QVBoxLayout(selector);
    layout->setContentsMargins(LIST_PAD_X, 0, LIST_PAD_X, 0);
    layout->setSpacing(0);
    interfaceGroup_ = new QButtonGroup(this);
    for (qsizetype i = 0; i < startup.interfacesNames.size(); ++i) {
        auto *entry = new QRadioButton(
            entryText(startup.interfacesNames.at(i), startup.interfacesInfos.at(i)));
        entry->setObjectName(QStringLiteral("radioButton_%1").arg(i + 1));
        entry->setEnabled(startup.interfacesState.at(i));
        interfaceGroup_->addButton(entry, static_cast<int>(i + 1));
        layout->addWidget(entry, 0, Qt::AlignLeft);
        radioButtonArray_.append(entry);
    }
    // The first interface that is up; when none is, the first one shows as selected though it
    // cannot be picked.
    if (!radioButtonArray_.isEmpty()) {
        const qsizetype firstUp = startup.interfacesState.indexOf(true);
        radioButtonArray_.at(std::max<qsizetype>(firstUp, 0))->setChecked(true);
    }
    return selector;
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
    QFrame *leftFrame = raisedPanel("leftFrame");
    QFrame *localIpFrame =
        createAddressRow({"localIpFrame", "localIpLabel", TEXT_LOCAL_IP, CAPTION_WIDTH,
                          "localIpEntry_", "localIpLabel_point_", LOCAL_IP_DEFAULTS},
                         localIp_);
    QFrame *localMaskFrame =
        createAddressRow({"localMaskFrame", "localMaskLabel", TEXT_LOCAL_MASK, CAPTION_WIDTH,
                          "localMaskEntry_", "localMaskLabel_point_", LOCAL_MASK_DEFAULTS},
                         localMask_);
    QFrame *localIpButtonsFrame = createLocalButtonsRow();

    auto *layout = new QVBoxLayout(leftFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(localIpFrame, 0, Qt::AlignLeft);
    layout->addWidget(localMaskFrame, 0, Qt::AlignLeft);
    layout->addWidget(localIpButtonsFrame, 0, Qt::AlignLeft);
    layout->addStretch();
    return leftFrame;
}

QFrame *MainWindow::createAccessPointPanel() {
    QFrame *rightFrame = raisedPanel("rightFrame");
    QFrame *apIpFrame = createAddressRow({"apIpFrame", "apIpLabel", TEXT_ACCESS_POINT_IP, 0,
                                          "apIpEntry_", "apIpLabel_point_", AP_IP_DEFAULTS},
                                         apIp_);
    QFrame *apIpButtonsFrame = createAccessPointButtonsRow();

    auto *layout = new QVBoxLayout(rightFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(apIpFrame, 0, Qt::AlignLeft);
    layout->addWidget(apIpButtonsFrame, 0, Qt::AlignLeft);
    layout->addStretch();
    return rightFrame;
}

QFrame *MainWindow::createAddressRow(const AddressRowSetup &setup, AddressRow &row) {
    auto *frame = new QFrame;
    frame->setObjectName(QString::fromUtf8(setup.frameName));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(CAPTION_PAD_X, ADDRESS_PAD_Y, FIELD_PAD_X, ADDRESS_PAD_Y);
    layout->setSpacing(0);

    row.caption = new QLabel(translated(setup.captionText));
    row.caption->setObjectName(QString::fromUtf8(setup.captionName));
    row.caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (setup.captionWidth > 0) {
        row.caption->setMinimumWidth(setup.captionWidth * characterWidth(row.caption));
    }
    layout->addWidget(row.caption);
    layout->addSpacing(CAPTION_PAD_X + FIELD_PAD_X);

    for (int i = 0; i < 4; ++i) {
        auto *field = new OctetField(QString::fromUtf8(setup.defaults.at(i)));
        field->setObjectName(QString::fromUtf8(setup.fieldPrefix) + QString::number(i + 1));
        field->setAlignment(Qt::AlignRight);
        field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(field);
        row.fields.at(i) = field;
        field->setAccessibleName(translated(ACCESSIBLE_ADDRESS_FIELD)
                                     .arg(fieldName(row.caption))
                                     .arg(i + 1)
                                     .arg(row.fields.size()));
        if (i < 3) {
            auto *dot = new QLabel(QStringLiteral("."));
            dot->setObjectName(QString::fromUtf8(setup.dotPrefix) + QString::number(i + 1));
            dot->setAlignment(Qt::AlignCenter);
            dot->setMinimumWidth(DOT_WIDTH * characterWidth(dot));
            layout->addSpacing(FIELD_PAD_X + DOT_PAD_X);
            layout->addWidget(dot);
            layout->addSpacing(DOT_PAD_X + FIELD_PAD_X);
        }
    }
    row.keys = new AddressKeys(row.fields, frame);
    return frame;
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
    // One line, reserved from the start so the window does not grow with the first report; a
    // long netsh message must not widen it either, so the full text is also the tooltip.
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    statusLabel_->setMinimumHeight(statusLabel_->fontMetrics().height() + STATUS_PAD_BOTTOM);
    return statusLabel_;
}

void MainWindow::AddressRow::setDottedText(const QString &text) const {
    const QStringList parts = text.split(u'.');
    for (qsizetype i = 0; i < qsizetype(fields.size()); ++i) {
        fields.at(i)->setText(parts.value(i));
    }
}

QString MainWindow::AddressRow::dottedText() const {
    QStringList parts;
    for (const QLineEdit *field : fields) {
        parts.append(field->text());
    }
    return parts.join(u'.');
}

void MainWindow::updateInterfacesInfo() {
    jobs_.refresh();
}

void MainWindow::rewriteEntries(const netconfig::InterfaceLists &fresh) {
    // Matched by name: each entry keeps describing the interface it was built for, whatever
    // appeared or vanished before it in the system's list.
    for (qsizetype i = 0; i < radioButtonArray_.size(); ++i) {
        const QString &name = interfacesNames_.at(i);
        QRadioButton *entry = radioButtonArray_.at(i);
        const qsizetype at = fresh.interfacesNames.indexOf(name);
        if (at < 0) {
            // Gone, or left without an IPv4 address: nothing to tell about its state.
            entry->setText(entryText(name, EMPTY_INTERFACE_INFO));
            continue;
        }
        entry->setText(entryText(name, fresh.interfacesInfos.at(at)));
        entry->setEnabled(fresh.interfacesState.at(at));
    }
    QStringList newcomers;
    for (const QString &name : fresh.interfacesNames) {
        if (!interfacesNames_.contains(name) && !toldNewcomers_.contains(name)) {
            newcomers.append(name);
            toldNewcomers_.insert(name);
        }
    }
    if (!newcomers.isEmpty()) {
        report(translated(newcomers.size() == 1 ? STATUS_NEW_INTERFACE : STATUS_NEW_INTERFACES)
                   .arg(newcomers.join(QStringLiteral(", "))));
    }
}

bool MainWindow::launchWebBrowser() {
    if (!checkAddress(apIp_)) {
        return false;
    }
    const QString address = apIp_.dottedText();
    const bool opened = launchBrowser_(address);
    const QString launched =
        translated(opened ? STATUS_BROWSER_OPENED : STATUS_BROWSER_FAILED).arg(address);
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
    const QString name = selectedInterfaceName();
    // The subnet is the one Add IP would put the local address in.
    QString mask = localMask_.dottedText();
    if (!isNetmaskText(mask)) {
        mask = dottedText(LOCAL_MASK_DEFAULTS);
    }
    jobs_.check(
        [host = host_, name, address, mask, closing = jobs_.closing()] {
            Reach reach{netconfig::checkAccessPoint(host, name, address, mask, REACH_CHECK_LIMIT),
                        {}};
            // The link is searched only where nothing answers on any interface; nothing is
            // sent otherwise.
            if (reach.check.reach == netconfig::ApReach::NoAnswer &&
                reach.check.answeringInterface.isEmpty()) {
                reach.found = host.findAccessPoint(name, address, SEARCH_BUDGET, closing);
            }
            return reach;
        },
        [this, name, address, prefix](const Reach &reach) {
            if (!reach.found.isEmpty()) {
                takeFound(reach.found.first());
            }
            report(prefix + reachText(reach, name, address));
        });
}

void MainWindow::takeFound(const netconfig::ApCandidate &best) {
    // No local address would reach it while another interface has its subnet.
    if (!best.subnetInterface.isEmpty()) {
        return;
    }
    apIp_.setDottedText(best.address);
    // The offered local address is free within the /24 around the find.
    if (!best.localAddress.isEmpty()) {
        localIp_.setDottedText(best.localAddress);
        localMask_.setDottedText(dottedText(LOCAL_MASK_DEFAULTS));
    }
}

void MainWindow::addIp() {
    if (var() == 0) {
        report(translated(STATUS_NO_INTERFACE));
        return;
    }
    const QString name = selectedInterfaceName();
    // The mask is only looked at once the address is right.
    if (!checkAddress(localIp_) || !checkLocalAddress(localIp_) || !checkMask(localMask_)) {
        return;
    }
    const QString address = localIp_.dottedText();
    const QString mask = localMask_.dottedText();
    const QString running = translated(STATUS_ADDING).arg(address, mask, name);
    const bool wasDhcp = selectedIsDhcp();
    jobs_.runCommand(
        running, [host = host_, name, address, mask, wasDhcp, besideLease = besideLease_] {
            return addReport(wasDhcp ? netconfig::addIpAddressBesideLease(host, name, address, mask,
                                                                          (*besideLease)[name])
                                     : netconfig::addIpAddress(host, name, address, mask),
                             address, mask, name, wasDhcp);
        });
}

void MainWindow::deleteIp() {
    if (var() == 0) {
        report(translated(STATUS_NO_INTERFACE));
        return;
    }
    const QString name = selectedInterfaceName();
    if (!checkAddress(localIp_)) {
        return;
    }
    const QString address = localIp_.dottedText();
    const QString running = translated(STATUS_DELETING).arg(address, name);
    jobs_.runCommand(running, [host = host_, name, address, besideLease = besideLease_] {
        const std::optional<hostshell::CommandResult> result =
            netconfig::deleteIpAddress(host, name, address);
        if (!result) {
            return translated(STATUS_DELETE_LAST).arg(address, name);
        }
        if (result->ok) {
            return translated(
                       netconfig::forgetBesideLease(host, name, address, (*besideLease)[name])
                           ? STATUS_DELETED_DHCP_ONLY
                           : STATUS_DELETED)
                .arg(address, name);
        }
        return translated(STATUS_DELETE_FAILED).arg(address, name, commandMessage(*result));
    });
}

void MainWindow::setDhcp() {
    if (var() == 0) {
        report(translated(STATUS_NO_INTERFACE));
        return;
    }
    const QString name = selectedInterfaceName();
    jobs_.runCommand(translated(STATUS_SETTING_DHCP).arg(name), [host = host_, name,
                                                                 onDhcp = selectedIsDhcp(),
                                                                 besideLease = besideLease_] {
        return dhcpReport(netconfig::returnToDhcp(host, name, onDhcp, (*besideLease)[name]), name);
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
    statusLabel_->setToolTip(text);
    // The name says what the line is and what it says; Qt announces each new name to
    // assistive technology.
    statusLabel_->setAccessibleName(text.isEmpty()
                                        ? translated(ACCESSIBLE_STATUS)
                                        : translated(ACCESSIBLE_STATUS_REPORT).arg(text));
}

void MainWindow::report(const QString &text) {
    jobs_.report(text);
}

bool MainWindow::checkAddress(const AddressRow &row) {
    const QString text = row.dottedText();
    if (isValidAddress(text, row.caption)) {
        return true;
    }
    report(translated(STATUS_INVALID_ADDRESS).arg(fieldName(row.caption), text));
    return false;
}

// Only an address the interface is to take: Delete IP can still remove one that got there.
bool MainWindow::checkLocalAddress(const AddressRow &row) {
    const QString text = row.dottedText();
    if (isValidLocalAddress(text, row.caption)) {
        return true;
    }
    report(translated(STATUS_LOOPBACK_ADDRESS).arg(fieldName(row.caption), text));
    return false;
}

bool MainWindow::checkMask(const AddressRow &row) {
    const QString text = row.dottedText();
    if (isValidMask(text, row.caption)) {
        return true;
    }
    report(translated(STATUS_INVALID_MASK).arg(fieldName(row.caption), text));
    return false;
}

QString MainWindow::selectedInterfaceName() const {
    return interfacesNames_.at(var() - 1);
}

bool MainWindow::selectedIsDhcp() const {
    return radioButtonArray_.at(var() - 1)->text().endsWith(netconfig::DHCP_MARK);
}

} // namespace maro
