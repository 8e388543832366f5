// The made-up tree's commands.
constexpr int32_t kCommandViewTop = FourCC('V', 'T', 'O', 'P');
constexpr int32_t kCommandColor = FourCC('C', 'O', 'L', 'R');
constexpr int32_t kCommandUnits = FourCC('U', 'N', 'I', 'T');
