// SPDX-License-Identifier: MIT
// Resource and control identifiers shared by velmora3d.rc and the code; plain macros because
// the resource compiler reads this file too.
#pragma once

#define IDI_VELMORA3D 1
#define IDS_SAVER_NAME 1  // the name the display settings list for a screen saver

#define IDD_SETTINGS 100
#define IDC_PANEL1 101
#define IDC_LABEL1 102
#define IDC_LINK 103
#define IDC_SAVE 104
#define IDC_GROUPBOX1 105
#define IDC_LABEL2 106
#define IDC_LABEL3 107
#define IDC_SHOWFPS 108
#define IDC_SHOWSECONDS 109
#define IDC_CAMERASPEED 110
#define IDC_PANEL2 111
#define IDC_PICTURE 112
#define IDC_LABEL_MONITORS 113
#define IDC_MONITORS 114
#define IDC_CREDITS 115
#define IDC_LABEL_MAXFPS 116
#define IDC_MAXFPS 117
#define IDC_LABEL_CLOCK 118
#define IDC_CLOCKFORMAT 119
#define IDC_NOFLASH 120
#define IDC_BURNINCARE 121
#define IDC_LABEL_SKY 122
#define IDC_SKY 123

#define IDD_TEXT 200
#define IDC_TEXT 201
