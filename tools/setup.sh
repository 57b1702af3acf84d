#!/usr/bin/env bash
# Installs what the build needs on Debian 12, only what is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config python3 git
      libgtest-dev libgmock-dev libbenchmark-dev
      libfreetype-dev libfontconfig-dev fonts-dejavu-core
      libpng-dev libjpeg-dev zlib1g-dev libgif-dev libtiff-dev libimagequant-dev
      libsdl2-dev xvfb clang libclang-rt-14-dev sox fonts-liberation
      libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
      libavdevice-dev
      libcairo2-dev libcups2-dev poppler-utils cups-daemon
      libx11-dev libasound2-dev libfluidsynth-dev timgm6mb-soundfont openbox xdotool imagemagick
      libsdl2-image-dev netpbm
      xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
      libsane-dev sane-utils libgphoto2-dev
      strace xclip)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
