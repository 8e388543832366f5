/* Fixes each tool's number explicitly, as a 32-bit value. */
enum ToolId : int32_t {
    kToolSelect = 56,
    kToolHide = 57,
    kToolTiltToggle = 70,
    kToolZoomIn = 180,
};
