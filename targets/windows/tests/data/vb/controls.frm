VERSION 5.00
Object = "{831FDD16-0C5C-11D2-A9FC-0000F8754DA1}#2.0#0"; "MSCOMCTL.OCX"
Begin VB.Form frmControls 
   Caption         =   "Controls"
   ClientHeight    =   4000
   ClientWidth     =   6000
   Begin MSComctlLib.ListView lvwItems 
      Height          =   1500
      Left            =   120
      TabIndex        =   0
      Top             =   120
      Width           =   3000
      View            =   3
      BeginProperty ColumnHeaders {0713E8C7-850A-101B-AFC0-4210102A8DA7} 
         NumItems        =   2
         BeginProperty ColumnHeader(1) {0713E8C7-850A-101B-AFC0-4210102A8DA7} 
            Text            =   "Name"
            Object.Width           =   2540
         EndProperty
         BeginProperty ColumnHeader(2) {0713E8C7-850A-101B-AFC0-4210102A8DA7} 
            SubItemIndex    =   1
            Text            =   "Size"
            Object.Width           =   1200
         EndProperty
      EndProperty
   End
   Begin MSComctlLib.StatusBar sbrMain 
      Align           =   2  'Align Bottom
      Height          =   375
      Style           =   0
      BeginProperty Panels {8E3867A5-8586-11D1-B16A-00C0F0283628} 
         NumPanels       =   1
         BeginProperty Panel1 {8E3867AB-8586-11D1-B16A-00C0F0283628} 
            MinWidth        =   2000
            Text            =   "Ready"
            TextSave        =   "Ready"
         EndProperty
      EndProperty
   End
   Begin MSComctlLib.Toolbar tbrMain 
      Height          =   420
      Style           =   1
      BeginProperty Buttons {66833FE8-8583-11D1-B16A-00C0F0283628} 
         NumButtons      =   1
         BeginProperty Button1 {66833FEA-8583-11D1-B16A-00C0F0283628} 
            Caption         =   "Open"
         EndProperty
      EndProperty
   End
   Begin MSComctlLib.TabStrip tabPages 
      Height          =   1000
      BeginProperty Tabs {1EFB6598-857C-11D1-B16A-00C0F0283628} 
         NumTabs         =   2
         BeginProperty Tab1 {1EFB659A-857C-11D1-B16A-00C0F0283628} 
            Caption         =   "General"
         EndProperty
         BeginProperty Tab2 {1EFB659A-857C-11D1-B16A-00C0F0283628} 
            Caption         =   "Advanced"
         EndProperty
      EndProperty
   End
   Begin VB.Line linSeparator 
      X1              =   120
      X2              =   5880
      Y1              =   3000
      Y2              =   3010
   End
   Begin VB.VScrollBar vsbPos 
      Height          =   1000
   End
   Begin VB.CheckBox chkAgree 
      Caption         =   "I agree"
      Value           =   1  'Checked
   End
   Begin VB.TextBox txtNote 
      Text            =   "   "
   End
End
Attribute VB_Name = "frmControls"
