// The model's chunk tags may share a command's four characters.
int Read(ChunkStream* s, int32_t tag)
{
    switch (tag) {
    case MakeTag("COLR"):
        return 1;
    }
    return tag == FourCC('U', 'N', 'I', 'T');
}
