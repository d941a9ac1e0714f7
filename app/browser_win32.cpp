#include "browser_win32.h"

#include "browser.h"
#include "elevation.h"

#include <QDesktopServices>
#include <windows.h>
// The shell's interfaces build on the types windows.h declares.
#include <exdisp.h>
#include <oleauto.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace maro::browser {

namespace {

// One reference to a COM object, released with it.
template <typename Interface> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef &) = delete;
    ComRef &operator=(const ComRef &) = delete;
    ~ComRef() {
        if (object_ != nullptr) {
            object_->Release();
        }
    }

    Interface *operator->() const { return object_; }
    Interface **put() { return &object_; }
    void **putVoid() { return reinterpret_cast<void **>(&object_); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    Interface *object_ = nullptr;
};

// COM on this thread for as long as it lives. Qt's GUI thread has it already, as a
// single-threaded apartment; another thread's own kind is kept.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    ~ComApartment() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }

    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

class Text {
public:
    explicit Text(const std::wstring &text) : text_(SysAllocString(text.c_str())) {}
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    ~Text() { SysFreeString(text_); }

    BSTR get() const { return text_; }

private:
    BSTR text_;
};

} // namespace

bool openPage(const QUrl &url, bool elevated, const Ways &ways) {
    if (elevated && ways.desktopShell(url.toString(QUrl::FullyEncoded).toStdWString())) {
        return true;
    }
    return ways.direct(url);
}

bool openThroughDesktopShell(const std::wstring &url) {
    // Without Explorer's desktop there is no shell to ask.
    if (GetShellWindow() == nullptr) {
        return false;
    }
    const ComApartment apartment;
    if (!apartment.usable()) {
        return false;
    }
    // The desktop's folder view belongs to Explorer, which runs unelevated as the user the
    // desktop is; the shell object it hands out runs there too.
    ComRef<IShellWindows> windows;
    if (FAILED(CoCreateInstance(__uuidof(ShellWindows), nullptr, CLSCTX_LOCAL_SERVER,
                                __uuidof(IShellWindows), windows.putVoid()))) {
        return false;
    }
    VARIANT location;
    VariantInit(&location);
    V_VT(&location) = VT_I4;
    V_I4(&location) = CSIDL_DESKTOP;
    VARIANT root;
    VariantInit(&root);
    long window = 0;
    ComRef<IDispatch> desktop;
    // S_FALSE says that no desktop window is registered.
    if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                              desktop.put()) != S_OK ||
        !desktop) {
        return false;
    }
    ComRef<IServiceProvider> services;
    ComRef<IShellBrowser> browser;
    ComRef<IShellView> view;
    ComRef<IDispatch> background;
    ComRef<IShellFolderViewDual> folderView;
    ComRef<IDispatch> application;
    ComRef<IShellDispatch2> shell;
    if (FAILED(desktop->QueryInterface(__uuidof(IServiceProvider), services.putVoid())) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, __uuidof(IShellBrowser),
                                      browser.putVoid())) ||
        FAILED(browser->QueryActiveShellView(view.put())) ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, __uuidof(IDispatch), background.putVoid())) ||
        FAILED(background->QueryInterface(__uuidof(IShellFolderViewDual), folderView.putVoid())) ||
        FAILED(folderView->get_Application(application.put())) ||
        FAILED(application->QueryInterface(__uuidof(IShellDispatch2), shell.putVoid()))) {
        return false;
    }
    // The address goes over as the one file to open, with the default verb and no arguments.
    const Text file(url);
    VARIANT none;
    VariantInit(&none);
    VARIANT show;
    VariantInit(&show);
    V_VT(&show) = VT_I4;
    V_I4(&show) = SW_SHOWNORMAL;
    return SUCCEEDED(shell->ShellExecute(file.get(), none, none, none, show));
}

} // namespace maro::browser

namespace maro {

bool openInBrowser(const QString &address) {
    return browser::openPage(accessPointUrl(address), elevation::isAdmin(),
                             {browser::openThroughDesktopShell, QDesktopServices::openUrl});
}

} // namespace maro
