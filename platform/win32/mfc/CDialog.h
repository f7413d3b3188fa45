// The stand-in for MFC's modal dialog: DoModal runs the dialog template of the given id
// from the program's resources, binds this object to the dialog window, calls
// OnInitDialog (whose base exchanges the controls' data: DDX_Control binds control
// objects to their windows) and routes the dialog's messages through the message map.
// OK ends the dialog with IDOK, Cancel and Escape with IDCANCEL. UI thread only.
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
    void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

    LRESULT OnOK(WPARAM, LPARAM);
    LRESULT OnCancel(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

    LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l) override;

private:
    static INT_PTR CALLBACK DialogProcEntry(HWND window, UINT message, WPARAM w, LPARAM l);

    UINT templateId;
    CWnd* parent;
};
