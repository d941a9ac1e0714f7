#pragma once

#include "browser.h"
#include "netconfig.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace maro {

/// The configurator's window: the interface list, the address panels and their actions.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    /// Reads the interfaces once through host to build the list; the actions run their netsh
    /// commands through host too, and Connect to AP hands its address to launchBrowser.
    MainWindow(netconfig::Host host, BrowserLauncher launchBrowser, QWidget *parent = nullptr);
    /// Waits for a check of the way to the access point that is still running.
    ~MainWindow() override;

    /// The selection: the 1-based position of the chosen entry, 0 when the list is empty.
    int var() const;

    /// Rewrites every entry from one fresh reading of the interfaces; adds and removes none.
    void updateInterfacesInfo();

    /// Opens the access point's address in the browser; true when a browser was started.
    /// Meanwhile the way to it through the selected interface is checked, off the window's
    /// thread, and the status line then tells what was found.
    bool launchWebBrowser();

private:
    /// A caption and its four fields, which together hold one dotted address.
    struct AddressRow {
        QLabel *caption = nullptr;
        std::array<QLineEdit *, 4> fields{};

        QString dottedText() const;
    };

    struct AddressRowSetup {
        const char *frameName;
        const char *captionName;
        const char *captionText;
        int captionWidth; ///< in characters; 0 for the text's own width
        const char *fieldPrefix;
        const char *dotPrefix;
        std::array<const char *, 4> defaults;
    };

    QWidget *createTitleFrame();
    QLabel *createRadioButtonLabel();
    QWidget *createInterfaceSelector();
    QWidget *createPanels();
    QFrame *createLocalPanel();
    QFrame *createAccessPointPanel();
    QFrame *createAddressRow(const AddressRowSetup &setup, AddressRow &row);
    QFrame *createLocalButtonsRow();
    QFrame *createAccessPointButtonsRow();
    QFrame *createLogoFrame();
    QLabel *createStatusLabel();

    void addIp();
    void deleteIp();
    void setDhcp();
    void refresh();
    /// Runs one button's action under the busy cursor; an unexpected error ends that action
    /// only and is reported on the status line.
    void runAction(const std::function<void()> &action);
    void report(const QString &text);
    /// Starts the check of the way to address; its outcome follows prefix on the status line,
    /// unless something else has been reported meanwhile.
    void checkAccessPoint(const QString &address, const QString &prefix);
    bool checkAddress(const AddressRow &row);
    bool checkMask(const AddressRow &row);
    QString selectedInterfaceName() const;

    netconfig::Host host_;
    BrowserLauncher launchBrowser_;

    // The start-up lists; interfacesNames maps the selection to an interface for the whole run.
    QStringList interfacesNames_;
    QStringList interfacesInfos_;
    QList<bool> interfacesState_;
    QList<QRadioButton *> radioButtonArray_;
    QButtonGroup *interfaceGroup_ = nullptr;

    AddressRow localIp_;
    AddressRow localMask_;
    AddressRow apIp_;
    QLabel *statusLabel_ = nullptr;
    int reports_ = 0; ///< how many reports the status line has had
};

} // namespace maro
