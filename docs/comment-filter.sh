#!/bin/sh
# The headers document themselves in plain line comments. For the reference, a run of line
# comments that starts a line is read as the documentation of what follows it.
exec sed -e 's|^\([[:space:]]*\)//\([^/!]\)|\1///\2|' -e 's|^\([[:space:]]*\)//$|\1///|' "$1"
