// The readers behind the file-based texture sources of the model: BMP, PNG and WAD2 pictures,
// the list of a WAD2 file's textures, and the progress window following their rows.
#pragma once

void InstallTextureReaders();
void RemoveTextureReaders();
