#pragma once
// The compiled-in pictures live in a static library: its registration must be pulled in
// explicitly by each plug-in that shows them.

namespace orvexresources {

/// Registers ":/img/..." and ":/icon/..."; harmless when called more than once.
void init();

} // namespace orvexresources
