#!/bin/sh
# Makes pagesapp.exe, the Delphi-like program of the form editor tests: one RCDATA form with a
# page control of three sheets (make_form_app.sh).
exec sh "$(dirname "$0")/make_form_app.sh" pages TPAGESFORM pagesapp
