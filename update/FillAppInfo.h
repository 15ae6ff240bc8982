#pragma once
// The tool's description of itself that both update jobs send.

namespace qorcode {
class pbAppInfo;
}

/// Fills version, platform, operating system and locale name; nothing when `info` is null.
void FillAppInfo(qorcode::pbAppInfo* info);
