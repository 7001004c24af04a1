// Ids of the control gallery's dialog, shared by its template and its code.
#pragma once

#define IDD_GALLERY 2000
#define IDC_GALLERY_SLIDER 2001
#define IDC_GALLERY_EDIT 2002
#define IDC_GALLERY_CHECK 2003
#define IDC_GALLERY_BUTTON 2004
#define IDC_GALLERY_FRAME 2005
#define IDC_GALLERY_NUMBER 2006
#define IDC_GALLERY_ODD_SLIDER 2007
#define IDC_GALLERY_ODD_EDIT 2008
#define IDS_GALLERY_BUTTON_TIP 2100
#define IDS_GALLERY_SLIDER_TIP 2101
