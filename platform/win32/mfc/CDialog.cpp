/*
 * Runs a modal dialog on a modeless window, with a message loop of its own. DialogProcEntry ties
 * the window to its object at WM_INITDIALOG and afterwards finds the object by handle to route
 * messages. The OK and Cancel handlers only record a result and raise a flag; DoModal then leaves
 * its loop and destroys the window.
 */
#include "CDialog.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, CDialog, OnOK)
ON_COMMAND(IDCANCEL, CDialog, OnCancel)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    // OnOK exchanges data again, so a control bound at the start must not be subclassed twice.
    if (!control.GetSafeHwnd())
        control.SubclassWindow(exchange->dialog->GetDlgItem(id));
}

INT_PTR CDialog::DoModal()
{
    HWND owner = parent ? parent->GetSafeHwnd() : nullptr;
    // Reset before creation, so that an EndDialog call from OnInitDialog still counts.
    ended = false;
    endResult = IDCANCEL;
    HWND window = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner,
                                       DialogProcEntry, reinterpret_cast<LPARAM>(this));
    if (!window)
        return -1;
    // Modal: the owner takes no input while the dialog runs.
    const bool ownerWasEnabled = owner && ::EnableWindow(owner, FALSE) == 0;
    ::ShowWindow(window, SW_SHOW);
    MSG message;
    while (!ended) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT (or a broken queue) ends the dialog; the quit stays for the outer loop.
            if (got == 0)
                ::PostQuitMessage(int(message.wParam));
            break;
        }
        // Thread messages, such as those of a timer without a window, skip PreTranslateMessage but
        // are still dispatched below.
        const bool ours = message.hwnd == window || ::IsChild(window, message.hwnd);
        if (ours && PreTranslateMessage(&message))
            continue;
        if (!::IsDialogMessageW(window, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // The owner is enabled before the dialog goes, or Windows would activate some other window.
    if (ownerWasEnabled)
        ::EnableWindow(owner, TRUE);
    ::DestroyWindow(window);
    return endResult;
}

void CDialog::EndDialog(int result)
{
    endResult = result;
    ended = true;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange = {this, saveAndValidate};
    DoDataExchange(&exchange);
    return TRUE;
}

LRESULT CDialog::OnOK(WPARAM, LPARAM)
{
    UpdateData(TRUE);
    EndDialog(IDOK);
    return 0;
}

LRESULT CDialog::OnCancel(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

// A dialog procedure answers FALSE for what the dialog manager should handle itself.
LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return FALSE;
}

INT_PTR CALLBACK CDialog::DialogProcEntry(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(l);
        dialog->Attach(window);
        return dialog->OnInitDialog();
    }
    // Messages sent before WM_INITDIALOG find no object and get the default handling.
    CWnd* dialog = FromHandlePermanent(window);
    if (!dialog)
        return FALSE;
    if (message == WM_NCDESTROY) {
        static_cast<CDialog*>(dialog)->Detach();
        return FALSE;
    }
    LRESULT result = 0;
    if (!static_cast<CDialog*>(dialog)->OnWndMsg(message, w, l, &result))
        return FALSE;
    ::SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}
