VERSION 5.00
Begin VB.Form frmAbout 
   Caption         =   "About"
   ClientHeight    =   1500
   Begin VB.Label lblVersion 
      Caption         =   "Version 1"
   End
End
Attribute VB_Name = "frmAbout"
