Attribute VB_Name = "Module1"
' a "comment"
Dim s As String
s = "a" & Chr(13) & "b"
t = "Say ""hi"""
u = Chr(0)
