// The readers behind the file-based texture sources of the model: BMP and PNG pictures.
#pragma once

void InstallTextureReaders();
void RemoveTextureReaders();
