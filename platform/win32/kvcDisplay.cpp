#include "kvcDisplay.h"

#include "kvSetupDialogIds.h"

BEGIN_MESSAGE_MAP(kvcDisplay, CDialog)
ON_BN_CLICKED(IDC_SOUND, kvcDisplay, OnSound)
END_MESSAGE_MAP()

kvcDisplay::kvcDisplay() : CDialog(IDD_DISPLAY)
{
}

void kvcDisplay::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_MODES, spinner);
}

BOOL kvcDisplay::OnInitDialog()
{
    CDialog::OnInitDialog();
    // In order, unsorted, nothing selected: the first item is on show, as index 0 says.
    for (const std::wstring& text : itemTexts)
        spinner.AddString(text.c_str());
    // One item fills the list's height, so that no part of the next one shows below the
    // mode on show.
    RECT client;
    if (::GetClientRect(spinner.m_hWnd, &client) && client.bottom > 0)
        spinner.SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(client.bottom, 0));
    SetWindowText(L" Quorvex Glimmerdrop");
    return TRUE;
}

BOOL kvcDisplay::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_MOUSEWHEEL) {
        spinner.SendMessage(message->message, message->wParam, message->lParam);
        return TRUE;
    }
    if (message->message != WM_KEYDOWN)
        return FALSE;
    kvModeKey key;
    if (mwCtrlListboxSpinner::ModeKeyOf(message->wParam, &key)) {
        spinner.SendMessage(message->message, message->wParam, message->lParam);
        return TRUE;
    }
    if (message->wParam == VK_RETURN) {
        OnOK(0, 0);
        return TRUE;
    }
    return FALSE;
}

LRESULT kvcDisplay::OnSound(WPARAM, LPARAM)
{
    soundOn = soundOn == 1 ? 0 : 1;
    SetDlgItemText(IDC_SOUND, soundOn ? L"On" : L"Off");
    return 0;
}
