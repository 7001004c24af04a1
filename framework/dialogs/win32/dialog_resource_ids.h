// Resource ids of the main filter dialog that the resource scripts and the code share. Plain
// defines, since the resource compiler reads this file too.
#pragma once

#define IDD_FILTER_DIALOG 3000         /* the main filter dialog's template */
#define IDD_EMPTY_SETTINGS_PANEL 3020  /* the framework's panel without settings */
#define IDD_SAVE_PRESET 102
#define IDC_PRESET_NAME 1010
#define IDR_FILTER_TOOLBAR 128         /* the toolbar strip and its bitmap */
#define IDR_FILTER_ICON 128
#define IDR_FILTER_ACCELERATORS 3001
#define IDS_FILTER_TITLE 57346
#define IDS_OVERWRITE_PRESET 1011
