#pragma once
// Icons from the desktop's icon themes through Qt: a path by its MIME type (a folder the folder
// icon), an application path by its desktop entry's Icon. Each name is looked up in the theme
// the desktop names, then in those the default theme inherits, then in Adwaita; a file or
// folder falls back to the generic names (text-x-generic, application-x-generic, folder). An
// icon that paints nothing is no icon. Rendered at 64 x 64 as QImage::Format_ARGB32_Premultiplied,
// whose bytes on little-endian machines are the premultiplied B,G,R,A the core converts. The
// type and the names are found on the calling thread; Qt's icon loader is not thread-safe, so
// the painting of calls from other threads is handed to the GUI thread (at most 5 s; none when
// it does not answer), which needs its event loop running, and done once per theme and names:
// typing that shows new files of known types costs the GUI thread a lookup. Without a
// QGuiApplication there are no icons.

#include "platform/icon_source.h"

namespace oskelt {

class QtIconSource final : public IconSource {
 public:
  std::optional<IconBitmap> icon_bitmap(const std::string& path) override;
};

}  // namespace oskelt
