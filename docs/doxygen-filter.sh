#!/bin/sh
# SPDX-License-Identifier: MIT
# Doxygen's input filter for the headers: a "//" comment line becomes a "///"
# documentation line and a comment after a member or an enumerator "///<";
# the licence line and the "// ----" section rules are left out (as empty
# lines, so that line numbers stay). Characters Doxygen would take as markup
# inside the prose ("<", ">", "\", "@", "#", "%") are escaped there.
exec sed -E \
  -e 's#^[[:space:]]*// SPDX-License-Identifier.*$##' \
  -e 's#^[[:space:]]*// ----.*$##' \
  -e '/^[[:space:]]*\/\/([^/].*)?$/{
        s#\\#\\\\#g; s#@#\\@#g; s#<#\\<#g; s#>#\\>#g; s#%#\\%#g; s#([^&])\#([^ ])#\1\\\#\2#g
        s#^([[:space:]]*)//#\1///#
      }' \
  -e '/^[[:space:]]*[^[:space:]/].*[;,][[:space:]]*\/\/ /{
        s#([;,][[:space:]]*)// (.*)$#\1///< \2#
      }' \
  "$1"
