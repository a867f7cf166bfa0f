// The library has no code of its own: exports.map names its two entry points, which driver/front defines.
