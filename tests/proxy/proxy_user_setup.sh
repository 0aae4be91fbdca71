#!/usr/bin/env bash
# The system account the SOCKS 5 user/password test logs in with: dante checks
# user names and passwords against the system's accounts, so the test needs
# one whose password it knows. Only ever touches this one account.
#
#   proxy_user_setup.sh USER PASSWORD   make it when missing
#   proxy_user_setup.sh --remove USER   remove it, if this script made it
# Exit 0: made now; 3: existed already (left alone); 2: not root; 1: failed.
set -euo pipefail
readonly kennung="vindra proxy test login"
if [[ ${1:-} == --remove ]]; then
  user=$2
  id -u "$user" >/dev/null 2>&1 || exit 0
  # Never an account someone else made under the same name.
  [[ $(getent passwd "$user" | cut -d: -f5) == "$kennung" ]] || exit 0
  ((EUID == 0)) || { echo "proxy_user_setup: not root" >&2; exit 2; }
  userdel "$user"
  echo "proxy_user_setup: removed account '$user'" >&2
  exit 0
fi
user=$1 password=$2
if id -u "$user" >/dev/null 2>&1; then
  exit 3
fi
if ((EUID != 0)); then
  echo "proxy_user_setup: account '$user' missing and not root" >&2
  exit 2
fi
useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
  --comment "$kennung" "$user"
echo "$user:$password" | chpasswd
echo "proxy_user_setup: created account '$user'" >&2
