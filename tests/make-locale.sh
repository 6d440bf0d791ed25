#!/bin/sh
# Builds one UTF-8 locale into a directory of the tests' own:
#   make-locale.sh de_DE /path/to/locales
set -eu
name=$1
dir=$2
mkdir -p "$dir"
# localedef exits 1 on warnings that do not stop it writing the locale.
localedef -i "$name" -f UTF-8 "$dir/$name.UTF-8" || test -f "$dir/$name.UTF-8/LC_TIME"
