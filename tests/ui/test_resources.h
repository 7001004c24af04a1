// Resource ids of the ui test program, shared by its resource script and its tests.
#pragma once

#define IDS_TEST_GREETING 101
#define IDR_TEST_RAW 201
#define IDR_TEST_PNG 202
#define IDD_TEST_MODAL 301
#define IDD_TEST_CHILD 302
#define IDC_TEST_EDIT 1001
#define IDC_TEST_BUTTON 1002
#define IDC_TEST_CHILD_EDIT 1003
#define IDA_TEST 401
#define ID_TEST_ACCELERATED 3001
#define IDB_TEST_TOOLBAR 501
