#pragma once
// Icons from the desktop's icon theme through Qt: a path by its MIME type (a folder the folder
// icon), an application path by its desktop entry's Icon. Rendered at 64 x 64 as
// QImage::Format_ARGB32_Premultiplied, whose bytes on little-endian machines are the
// premultiplied B,G,R,A the core converts. Qt's icon loader is not thread-safe, so calls from
// other threads are handed to the GUI thread (at most 5 s; none when it does not answer) and
// need its event loop running; without a QGuiApplication there are no icons.

#include "platform/icon_source.h"

namespace oskelt {

class QtIconSource final : public IconSource {
 public:
  std::optional<IconBitmap> icon_bitmap(const std::string& path) override;
};

}  // namespace oskelt
