Attribute VB_Name = "modMain"
Option Explicit

Public Const AppTitle = "Orders"

Public Sub ShowError()
    MsgBox "Something went wrong"
End Sub
