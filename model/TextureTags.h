// The chunk tags of a texture table and its entries, shared by the images that write their
// pixels and references and the table's transfer.
#pragma once
#include <cstdint>

#include "platform/ChunkStream.h"

namespace texture_tags {

constexpr int32_t kTagTable = MakeTag("TXTB");
constexpr int32_t kTagEntry = MakeTag("TXTE");
constexpr int32_t kTagIndex = MakeTag("TXID");
constexpr int32_t kTagName = MakeTag("TXNM");
constexpr int32_t kTagReference = MakeTag("TXRF");
constexpr int32_t kTagPixels = MakeTag("TXPD");
constexpr int32_t kTagSettings = MakeTag("TXST");
constexpr int32_t kTagDrop = MakeTag("TXVD");
constexpr int32_t kTagForm = MakeTag("FORM");
constexpr int32_t kTagModelForm = MakeTag("KMDL");

} // namespace texture_tags
