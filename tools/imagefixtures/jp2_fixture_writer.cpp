/*
 * Encodes a picture held as separate component planes into JPEG-2000 bytes in memory. The picture
 * is first turned into an OpenJPEG image, then the codec writes through three stream callbacks
 * that share one growable sink. Failures that are checked for print a message and end the program,
 * so callers get no error value.
 */
#include "jp2_fixture_writer.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A growable memory file that OpenJPEG writes into; the encoder seeks back
// to fill in box lengths, so writes land at the current position.
struct MemorySink {
  std::vector<std::uint8_t> bytes;
  size_t position = 0;
};

OPJ_SIZE_T WriteToSink(void* data, OPJ_SIZE_T count, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  // Grows only by what runs past the end, so a write after a seek back replaces bytes and keeps
  // the tail. With 100 bytes held, writing 20 at position 90 gives 110.
  if (sink->position + count > sink->bytes.size()) {
    sink->bytes.resize(sink->position + count);
  }
  std::memcpy(sink->bytes.data() + sink->position, data, count);
  sink->position += count;
  return count;
}

OPJ_OFF_T SkipInSink(OPJ_OFF_T count, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  // The sum is done in the signed offset type because count is signed too.
  sink->position = static_cast<size_t>(static_cast<OPJ_OFF_T>(sink->position) + count);
  // Moving past the end fills the gap with zero bytes, which later writes can replace.
  if (sink->position > sink->bytes.size()) {
    sink->bytes.resize(sink->position);
  }
  return count;
}

OPJ_BOOL SeekInSink(OPJ_OFF_T offset, void* user) {
  auto* sink = static_cast<MemorySink*>(user);
  // The offset is absolute, from the start of the file, unlike the relative count of a skip.
  sink->position = static_cast<size_t>(offset);
  if (sink->position > sink->bytes.size()) {
    sink->bytes.resize(sink->position);
  }
  return OPJ_TRUE;
}

void PrintOpenJpegError(const char* message, void*) {
  std::fprintf(stderr, "imagefixtures: OpenJPEG: %s", message);
}

[[noreturn]] void Stop(const char* what) {
  std::fprintf(stderr, "imagefixtures: %s\n", what);
  std::exit(1);
}

OPJ_COLOR_SPACE ToOpenJpeg(Jp2ColourSpace space) {
  switch (space) {
    case Jp2ColourSpace::kSrgb: return OPJ_CLRSPC_SRGB;
    case Jp2ColourSpace::kGrey: return OPJ_CLRSPC_GRAY;
    case Jp2ColourSpace::kUnspecified: break;
  }
  return OPJ_CLRSPC_UNSPECIFIED;
}

}  // namespace

std::vector<std::uint8_t> EncodeJp2(const Jp2Picture& picture) {
  std::vector<opj_image_cmptparm_t> parameters(picture.components.size());
  for (size_t i = 0; i < parameters.size(); ++i) {
    opj_image_cmptparm_t& p = parameters[i];
    std::memset(&p, 0, sizeof p);
    const Jp2Component& component = picture.components[i];
    const int step = component.step;
    p.dx = static_cast<OPJ_UINT32>(step);
    p.dy = static_cast<OPJ_UINT32>(step);
    // Rounds up so that a partly covered last column still gets a sample: width 5 at step 2 gives
    // (5 + 1) / 2 = 3.
    p.w = static_cast<OPJ_UINT32>((picture.width + step - 1) / step);
    p.h = static_cast<OPJ_UINT32>((picture.height + step - 1) / step);
    p.prec = static_cast<OPJ_UINT32>(component.precision);
    p.sgnd = component.isSigned ? 1 : 0;
  }
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(parameters.size()),
                                        parameters.data(), ToOpenJpeg(picture.colourSpace));
  if (image == nullptr) Stop("OpenJPEG could not make the image");
  // The picture's area on the reference grid is set here, in full-resolution pixels, whatever the
  // steps of the components.
  image->x0 = 0;
  image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(picture.width);
  image->y1 = static_cast<OPJ_UINT32>(picture.height);
  for (size_t i = 0; i < parameters.size(); ++i) {
    const Jp2Component& component = picture.components[i];
    // The plane holds w x h samples as computed above, so the component must supply exactly that
    // many, row by row.
    std::copy(component.samples.begin(), component.samples.end(), image->comps[i].data);
    image->comps[i].alpha = component.opacity ? 1 : 0;
  }

  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  // A single resolution means no wavelet decomposition, which suits pictures as small as 2 x 1.
  settings.numresolution = 1;
  settings.tcp_numlayers = 1;
  // With allocation by rate switched on below, rate 0 means no compression target, so the only
  // layer keeps all the data.
  settings.tcp_rates[0] = 0;
  settings.cp_disto_alloc = 1;
  // The colour transform combines three samples at the same position, so the planes must match in
  // size. The size test comes first and guards the indexing: a grey picture stops there, and steps
  // 1, 2, 2 also give 0.
  const bool fullColour = picture.components.size() >= 3 && picture.components[0].step == 1 &&
                          picture.components[1].step == 1 && picture.components[2].step == 1;
  settings.tcp_mct = fullColour ? 1 : 0;
  if (picture.tileSide > 0) {
    settings.tile_size_on = OPJ_TRUE;
    settings.cp_tx0 = 0;
    settings.cp_ty0 = 0;
    settings.cp_tdx = picture.tileSide;
    settings.cp_tdy = picture.tileSide;
  }

  const bool codestream = picture.container == Jp2Container::kCodestream;
  opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  // Installed before setup so that the reason for refused settings is printed too.
  opj_set_error_handler(codec, PrintOpenJpegError, nullptr);
  if (!opj_setup_encoder(codec, &settings, image)) Stop("OpenJPEG refused the settings");

  MemorySink sink;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  // No free function is given because the sink is a local variable; it has to outlive the stream.
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, WriteToSink);
  opj_stream_set_skip_function(stream, SkipInSink);
  opj_stream_set_seek_function(stream, SeekInSink);
  // The three calls must run in this order, and the first failure skips the rest.
  if (!opj_start_compress(codec, image, stream) || !opj_encode(codec, stream) ||
      !opj_end_compress(codec, stream)) {
    Stop("OpenJPEG could not encode the picture");
  }
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return sink.bytes;
}
