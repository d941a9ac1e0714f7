#pragma once

#include "access_point.h"
#include "address_row.h"
#include "browser.h"
#include "jobs.h"
#include "netconfig.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QFrame;
class QLabel;

namespace maro {

class InterfaceList;

/// The configurator's window: the interface list, the address panels and their actions.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    /// Reads the interfaces once through host to build the list, and adds the DHCP marks once
    /// the probes started after the first paint have answered; the list then follows their
    /// changes through host's watch. The actions run their netsh commands through host too,
    /// and Connect to AP hands its address to launchBrowser.
    MainWindow(netconfig::Host host, BrowserLauncher launchBrowser, QWidget *parent = nullptr);

    /// The selection: the 1-based position of the chosen entry, 0 when the list is empty.
    int var() const;

    /// Whether netsh works for the window: the buttons that would start another command are
    /// disabled meanwhile, and the status line says what runs.
    bool isBusy() const;

    /// Starts a refresh, unless the window is busy: one fresh reading of the interfaces, whose
    /// probes all run at once; every entry is rewritten when they have answered. Adds and
    /// removes no entry: an interface without one is named once on the status line.
    void updateInterfacesInfo();

    /// Opens the access point's address in the browser; true when a browser was started.
    /// Meanwhile the way to it through the selected interface is checked, off the window's
    /// thread, and the status line then tells what was found.
    bool launchWebBrowser();

signals:
    /// Emitted once, after the window's first paint has gone out.
    void painted();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    /// Builds the list from startup, the reading made for it.
    MainWindow(netconfig::Host host, BrowserLauncher launchBrowser,
               netconfig::InterfaceLists startup, QWidget *parent);

    QWidget *createTitleFrame();
    QLabel *createRadioButtonLabel();
    QWidget *createPanels();
    QFrame *createLocalPanel();
    QFrame *createAccessPointPanel();
    QFrame *createLocalButtonsRow();
    QFrame *createAccessPointButtonsRow();
    QFrame *createLogoFrame();
    QLabel *createStatusLabel();
    /// Keeps the window as tall as its content at its width, the status line's lines included.
    void fitHeight();

    /// The selected interface's name, with which every action on it opens; where there is
    /// none, says so on the status line and gives std::nullopt.
    std::optional<QString> interfaceToActOn();
    void addIp();
    void deleteIp();
    void setDhcp();
    /// Makes commandButton start action when clicked while the window is not busy, and
    /// disables it while it is.
    void connectCommand(QPushButton *commandButton, std::function<void()> action);
    /// Runs an action; an unexpected error ends it and is reported on the status line.
    void runAction(const std::function<void()> &action);
    void rewriteEntries(const netconfig::InterfaceLists &fresh);
    void showStatus(const QString &text);
    void report(const QString &text);
    /// Starts the check of the way to address, and where nothing answers, the search of the
    /// link; the outcome follows prefix on the status line, unless something else has been
    /// reported meanwhile.
    void checkAccessPoint(const QString &address, const QString &prefix);
    /// Fills the Access Point IP fields with what a search found, and where it lies outside the
    /// interface's subnets, the local address and mask that reach it; nothing where another
    /// interface has its subnet.
    void takeFound(const netconfig::ApOutcome &outcome);
    /// How a row's text is checked (validation.h), and the sentence that refuses it.
    using RowCheck = bool (*)(const QString &text, QLabel *caption);
    using RowRefusal = QString (*)(const QString &field, const QString &text);
    /// Whether valid accepts row's text; where it does not, refusal says why.
    bool checkRow(const AddressRow &row, RowCheck valid, RowRefusal refusal);

    netconfig::Host host_;
    BrowserLauncher launchBrowser_;
    /// A member, so it goes before the widgets, which QWidget's destructor deletes: an address
    /// command under way and the checks are waited for while the window is still whole.
    Jobs jobs_;

    InterfaceList *interfaceList_ = nullptr;

    AddressRow localIp_;
    AddressRow localMask_;
    AddressRow apIp_;
    QLabel *statusLabel_ = nullptr;
    QList<QPushButton *> commandButtons_; ///< the ones that start a netsh command
    /// What Add IP has set beside each interface's DHCP lease, by name, for the whole run. Only
    /// the address commands touch it, on their worker thread, one command at a time.
    std::shared_ptr<QHash<QString, netconfig::BesideLease>> besideLease_ =
        std::make_shared<QHash<QString, netconfig::BesideLease>>();
    /// The addresses Add IP has put on each interface while it held no IPv4 address of its own
    /// (netconfig::noteAddOntoBare), by name, so that Delete IP can leave it as it was found.
    /// Touched as besideLease_ is.
    std::shared_ptr<QHash<QString, QStringList>> ontoBare_ =
        std::make_shared<QHash<QString, QStringList>>();
    bool painted_ = false;
};

} // namespace maro
