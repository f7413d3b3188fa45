// The ids of the setup dialog's template and controls, shared by the resource script and
// the code (so plain macros: the resource compiler reads only the preprocessor's language).
#pragma once

#define IDD_DISPLAY 104
#define IDC_MODES 1001
#define IDC_SOUND 1008
#define IDC_TITLE_QUORVEX 1009
#define IDC_TITLE_GLIMMERDROP 1010
#define IDC_DISPLAY_GROUP 1011
