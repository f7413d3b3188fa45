// The stand-in for MFC's modal dialog: DoModal creates the dialog of the given template
// from the program's resources, binds this object to the dialog window, calls
// OnInitDialog (whose base exchanges the controls' data: DDX_Control binds control
// objects to their windows) and runs the modal message loop itself, as MFC does: each
// message goes to PreTranslateMessage, then to the dialog manager (tab, arrow keys,
// Escape), then to its window, whose messages the message map routes. OK ends the dialog
// with IDOK, Cancel and Escape with IDCANCEL. UI thread only.
#pragma once

#include "CWnd.h"

class CDialog;

// One data exchange: which dialog, and in which direction (MFC's bSaveAndValidate).
struct CDataExchange {
    CDialog* dialog;
    BOOL saveAndValidate;
};

// Binds control to the dialog's control id (once).
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : templateId(templateId), parent(parent) {}

    // Runs the dialog until it ends; its end code (IDOK, IDCANCEL), or -1 when it could
    // not be created.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* exchange);
    BOOL UpdateData(BOOL saveAndValidate);
    // Ends the modal loop with result once the message being handled is done.
    void EndDialog(int result);

    LRESULT OnOK(WPARAM, LPARAM);
    LRESULT OnCancel(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

    LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l) override;

private:
    static INT_PTR CALLBACK DialogProcEntry(HWND window, UINT message, WPARAM w, LPARAM l);

    UINT templateId;
    CWnd* parent;
    bool ended = false;
    int endResult = IDCANCEL;
};
