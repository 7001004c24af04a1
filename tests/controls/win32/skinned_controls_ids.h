// Resource ids of the skinned-controls window test program.
#pragma once

#define IDD_SKINNED_TEST 401
#define IDC_TEST_SLIDER 2001
#define IDC_TEST_EDIT 2002
#define IDC_TEST_CHECK 3042
#define IDC_TEST_GRAPH 2003
