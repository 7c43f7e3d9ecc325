#!/usr/bin/env bash
# Starts cupsd (no init system needed) and makes a CUPS-PDF queue named PDF the default printer, so
# that print tests have a real queue whose output they can read back. Safe to run again.
#
# The PDFs land in /var/spool/cups-pdf/<user>/ (the job's user name). Their names begin with the job
# name and end with "job_<id>.pdf" (this backend adds some noise between the two), so a test finds the
# file of its own job by the id. Tests read the folder from the "Out" line of
# /etc/cups/cups-pdf.conf, so a different Out works too.
#
# Run as root, before any soffice starts: the office reads its printer list once, at start.
set -euo pipefail

conf=/etc/cups/cups-pdf.conf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

# Without root or the packages nothing can be set up; the print tests then skip and say why.
if [ "$(id -u)" -ne 0 ]; then
  echo "cups-setup: not root, print queue not set up" >&2
  exit 0
fi
if ! command -v cupsd >/dev/null || [ ! -f "$ppd" ]; then
  echo "cups-setup: cups or printer-driver-cups-pdf missing, print queue not set up" >&2
  exit 0
fi

# Sets "key value" in cups-pdf.conf, replacing an active or commented-out line of that key.
set_pdf_option() {
  local key=$1 value=$2
  if grep -qE "^${key}[[:space:]]" "$conf"; then
    sed -i -E "s|^${key}[[:space:]].*|${key} ${value}|" "$conf"
  elif grep -qE "^#${key}[[:space:]]" "$conf"; then
    sed -i -E "0,/^#${key}[[:space:]]/s|^#${key}[[:space:]].*|${key} ${value}|" "$conf"
  else
    printf '%s %s\n' "$key" "$value" >>"$conf"
  fi
}

changed=0
if [ -f "$conf" ]; then
  before=$(md5sum "$conf")
  # A fixed folder per user: jobs of root and of test users with a private HOME land in the same
  # predictable place instead of in whatever HOME the password database names.
  set_pdf_option Out '/var/spool/cups-pdf/${USER}'
  # The job id at the end of every name, so a test finds the file of its own job.
  set_pdf_option Label 2
  # The job name given by the client, not a title guessed from the document.
  set_pdf_option TitlePref 1
  [ "$before" = "$(md5sum "$conf")" ] || changed=1
fi
mkdir -p /var/spool/cups-pdf

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

if ! running; then
  cupsd
  for _ in $(seq 1 100); do
    running && break
    sleep 0.1
  done
  if ! running; then
    echo "cups-setup: cupsd did not start within 10 s" >&2
    exit 1
  fi
fi

if ! lpstat -v PDF >/dev/null 2>&1; then
  lpadmin -p PDF -v cups-pdf:/ -E -P "$ppd"
elif [ "$changed" = 1 ]; then
  # The backend reads its configuration per job; re-enabling is enough.
  cupsenable PDF
fi
# The default PDF-to-PostScript renderer embeds fonts without their text mapping, so the PDFs
# could not be read back; the cairo one keeps it.
lpadmin -p PDF -o pdftops-renderer-default=pdftocairo
cupsaccept PDF 2>/dev/null || true
cupsenable PDF 2>/dev/null || true
lpoptions -d PDF >/dev/null
lpadmin -d PDF

echo "cups-setup: cupsd running, default printer $(lpstat -d | sed 's/.*: //')"
