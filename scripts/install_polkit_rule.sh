#!/usr/bin/env bash
# Installs the polkit rule that lets the operator's user power the machine off from Tarvo (logind's
# org.freedesktop.login1.power-off, granted to that user alone):
#
#   sudo bash scripts/install_polkit_rule.sh USER [RULES_FOLDER]
#
# RULES_FOLDER is /etc/polkit-1/rules.d unless given. USER must be a plain login name (lower-case
# letters, digits, "_" and "-", starting with a letter or "_", at most 32 characters) and never
# root nor any user whose id is 0. The rule file 49-tarvo-power-off.rules is replaced at once
# (mode 0644). Tarvo still powers off only when Tarvo.ini allows it ([Tarvo] AllowPowerOff=1).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: install_polkit_rule.sh USER [RULES_FOLDER]" >&2
  exit 2
fi
user="$1"
folder="${2:-/etc/polkit-1/rules.d}"

if ! [[ "$user" =~ ^[a-z_][a-z0-9_-]{0,31}$ ]]; then
  echo "install_polkit_rule.sh: not a valid user name: '$user'" >&2
  exit 1
fi
if [ "$user" = root ]; then
  echo "install_polkit_rule.sh: power-off is never granted to root" >&2
  exit 1
fi
if uid="$(id -u "$user" 2>/dev/null)" && [ "$uid" = 0 ]; then
  echo "install_polkit_rule.sh: '$user' has user id 0; power-off is never granted to it" >&2
  exit 1
fi
if [ ! -d "$folder" ]; then
  echo "install_polkit_rule.sh: no folder $folder (is polkit installed?)" >&2
  exit 1
fi

rule="$folder/49-tarvo-power-off.rules"
temporary="$(mktemp "$folder/.49-tarvo-power-off.XXXXXX")"
trap 'rm -f "$temporary"' EXIT
sed "s/@USER@/$user/" "$here/polkit/tarvo-power-off.rules.in" >"$temporary"
chmod 0644 "$temporary"
mv -f "$temporary" "$rule"
trap - EXIT
echo "Power-off granted to $user in $rule."
