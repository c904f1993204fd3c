#include "documents/R_JpegTransform.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace korvi {

namespace {

struct TJpegError {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
};

void OnJpegError(j_common_ptr Info) {
  auto* err = reinterpret_cast<TJpegError*>(Info->err);
  std::longjmp(err->Jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

bool Transposes(TJpegTransform T) {
  return T == TJpegTransform::Rotate90 || T == TJpegTransform::Rotate270 || T == TJpegTransform::Transpose;
}

// Where the block (DR, DC) of the result comes from, in a source of SH x SW blocks, and how its
// coefficients change: transposed, odd columns or odd rows negated (in the result's terms).
void SourceBlock(TJpegTransform T, JDIMENSION DR, JDIMENSION DC, JDIMENSION SH, JDIMENSION SW, JDIMENSION& SR,
                 JDIMENSION& SC) {
  switch (T) {
    case TJpegTransform::FlipHorizontal: SR = DR; SC = SW - 1 - DC; break;
    case TJpegTransform::FlipVertical: SR = SH - 1 - DR; SC = DC; break;
    case TJpegTransform::Rotate180: SR = SH - 1 - DR; SC = SW - 1 - DC; break;
    case TJpegTransform::Transpose: SR = DC; SC = DR; break;
    case TJpegTransform::Rotate90: SR = SH - 1 - DC; SC = DR; break;
    case TJpegTransform::Rotate270: SR = DC; SC = SW - 1 - DR; break;
  }
}

void TransformBlock(TJpegTransform T, const JCOEF* Src, JCOEF* Dst) {
  const bool transpose = Transposes(T);
  const bool negCols = T == TJpegTransform::FlipHorizontal || T == TJpegTransform::Rotate180 || T == TJpegTransform::Rotate90;
  const bool negRows = T == TJpegTransform::FlipVertical || T == TJpegTransform::Rotate180 || T == TJpegTransform::Rotate270;
  for (int i = 0; i < DCTSIZE; ++i) {
    for (int j = 0; j < DCTSIZE; ++j) {
      JCOEF v = transpose ? Src[j * DCTSIZE + i] : Src[i * DCTSIZE + j];
      if ((negCols && (j & 1)) != (negRows && (i & 1))) v = static_cast<JCOEF>(-v);
      Dst[i * DCTSIZE + j] = v;
    }
  }
}

// All libjpeg work, in a frame that holds nothing a long jump could leak but the two objects.
bool Run(const unsigned char* In, unsigned long InSize, TJpegTransform T, unsigned char** Out, unsigned long* OutSize) {
  jpeg_decompress_struct src;
  jpeg_compress_struct dst;
  TJpegError srcErr, dstErr;
  std::memset(&src, 0, sizeof src);
  std::memset(&dst, 0, sizeof dst);
  src.err = jpeg_std_error(&srcErr.Pub);
  srcErr.Pub.error_exit = OnJpegError;
  srcErr.Pub.emit_message = OnJpegMessage;
  dst.err = jpeg_std_error(&dstErr.Pub);
  dstErr.Pub.error_exit = OnJpegError;
  dstErr.Pub.emit_message = OnJpegMessage;
  if (setjmp(srcErr.Jump) || setjmp(dstErr.Jump)) {
    jpeg_destroy_compress(&dst);
    jpeg_destroy_decompress(&src);
    return false;
  }
  jpeg_create_decompress(&src);
  jpeg_create_compress(&dst);
  jpeg_mem_src(&src, In, InSize);
  jpeg_save_markers(&src, JPEG_COM, 0xFFFF);
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&src, JPEG_APP0 + m, 0xFFFF);
  if (jpeg_read_header(&src, TRUE) != JPEG_HEADER_OK) longjmp(srcErr.Jump, 1);

  int maxH = 1, maxV = 1;
  for (int ci = 0; ci < src.num_components; ++ci) {
    if (src.comp_info[ci].h_samp_factor > maxH) maxH = src.comp_info[ci].h_samp_factor;
    if (src.comp_info[ci].v_samp_factor > maxV) maxV = src.comp_info[ci].v_samp_factor;
  }
  const JDIMENSION unitW = static_cast<JDIMENSION>(maxH * DCTSIZE), unitH = static_cast<JDIMENSION>(maxV * DCTSIZE);
  const bool needW = T == TJpegTransform::FlipHorizontal || T == TJpegTransform::Rotate180 || T == TJpegTransform::Rotate270;
  const bool needH = T == TJpegTransform::FlipVertical || T == TJpegTransform::Rotate180 || T == TJpegTransform::Rotate90;
  if ((needW && src.image_width % unitW != 0) || (needH && src.image_height % unitH != 0)) {
    jpeg_destroy_compress(&dst);
    jpeg_destroy_decompress(&src);
    return false;
  }
  const bool transpose = Transposes(T);
  // The result's arrays, requested before the source's coefficients are read (which realizes them).
  jvirt_barray_ptr dstArrays[MAX_COMPONENTS];
  const JDIMENSION iMcuW = (src.image_width + unitW - 1) / unitW, iMcuH = (src.image_height + unitH - 1) / unitH;
  for (int ci = 0; ci < src.num_components; ++ci) {
    const jpeg_component_info& c = src.comp_info[ci];
    const JDIMENSION wBlocks = transpose ? iMcuH * c.v_samp_factor : iMcuW * c.h_samp_factor;
    const JDIMENSION hBlocks = transpose ? iMcuW * c.h_samp_factor : iMcuH * c.v_samp_factor;
    dstArrays[ci] = (*src.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&src), JPOOL_IMAGE, FALSE, wBlocks,
                                                    hBlocks, static_cast<JDIMENSION>(transpose ? c.h_samp_factor : c.v_samp_factor));
  }
  jvirt_barray_ptr* srcArrays = jpeg_read_coefficients(&src);
  jpeg_copy_critical_parameters(&src, &dst);
  if (transpose) {
    dst.image_width = src.image_height;
    dst.image_height = src.image_width;
    for (int ci = 0; ci < dst.num_components; ++ci) {
      const int h = dst.comp_info[ci].h_samp_factor;
      dst.comp_info[ci].h_samp_factor = dst.comp_info[ci].v_samp_factor;
      dst.comp_info[ci].v_samp_factor = h;
    }
    for (int q = 0; q < NUM_QUANT_TBLS; ++q) {
      JQUANT_TBL* t = dst.quant_tbl_ptrs[q];
      if (!t) continue;
      for (int i = 0; i < DCTSIZE; ++i)
        for (int j = i + 1; j < DCTSIZE; ++j) {
          const UINT16 v = t->quantval[i * DCTSIZE + j];
          t->quantval[i * DCTSIZE + j] = t->quantval[j * DCTSIZE + i];
          t->quantval[j * DCTSIZE + i] = v;
        }
    }
  }
  for (int ci = 0; ci < src.num_components; ++ci) {
    const jpeg_component_info& c = src.comp_info[ci];
    const JDIMENSION sh = iMcuH * c.v_samp_factor, sw = iMcuW * c.h_samp_factor;
    const JDIMENSION dh = transpose ? sw : sh, dw = transpose ? sh : sw;
    for (JDIMENSION dr = 0; dr < dh; ++dr) {
      JBLOCKARRAY drow = (*src.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&src), dstArrays[ci], dr, 1, TRUE);
      for (JDIMENSION dc = 0; dc < dw; ++dc) {
        JDIMENSION sr = 0, sc = 0;
        SourceBlock(T, dr, dc, sh, sw, sr, sc);
        JBLOCKARRAY srow = (*src.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&src), srcArrays[ci], sr, 1, FALSE);
        TransformBlock(T, srow[0][sc], drow[0][dc]);
      }
    }
  }
  jpeg_mem_dest(&dst, Out, OutSize);
  jpeg_write_coefficients(&dst, dstArrays);
  for (jpeg_saved_marker_ptr m = src.marker_list; m; m = m->next) {
    // The new file writes its own JFIF header.
    if (dst.write_JFIF_header && m->marker == JPEG_APP0 && m->data_length >= 5 && std::memcmp(m->data, "JFIF", 5) == 0)
      continue;
    if (dst.write_Adobe_marker && m->marker == JPEG_APP0 + 14 && m->data_length >= 5 && std::memcmp(m->data, "Adobe", 5) == 0)
      continue;
    jpeg_write_marker(&dst, m->marker, m->data, m->data_length);
  }
  jpeg_finish_compress(&dst);
  jpeg_finish_decompress(&src);
  jpeg_destroy_compress(&dst);
  jpeg_destroy_decompress(&src);
  return true;
}

}  // namespace

std::string TransformJpegLossless(const std::string& Jpeg, TJpegTransform Transform) {
  if (Jpeg.size() < 4) return {};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool ok = Run(reinterpret_cast<const unsigned char*>(Jpeg.data()), static_cast<unsigned long>(Jpeg.size()),
                      Transform, &out, &outSize);
  std::string result;
  if (ok && out) result.assign(reinterpret_cast<const char*>(out), outSize);
  std::free(out);
  return result;
}

}  // namespace korvi
