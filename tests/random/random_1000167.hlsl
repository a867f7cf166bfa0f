cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = ((id & 7) < 5 ? uint(max(int(d), int(v))) : (firstbitlow(b)));
  { precise uint t = ((a << (c & 31)) >> (a & 31)); b = t; }
  [branch] if (int((u >> (v & 31))) >= int((uniforms[3].z & u))) {
    [branch] if (((texels.Load(int3(uniforms[2].z & 7, u & 7, 0)).z ^ uniforms[3].z) & 1) == 0) {
      [forcecase] switch ((u << (uniforms[1].z & 31)) & 7) {
      case 5: {
        c ^= u;
        break;
      }
      case 1: {
        array[uint(int(b) >> (2165257806u & 31)) & 3] = ((d * id) / (max(d, a) | 1));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c = id;
        v ^= max(uint(min(int(v), int(uniforms[0].z))), i0);
        { precise uint t = a; d += t; }
      } }
      [forcecase] switch (max(d, 1059220143u) & 7) {
      case 7: {
        c += (reversebits(max(uniforms[0].z, u)));
        { precise uint t = ((c >> (16u & 31)) | uniforms[id & 3].w); b = t; }
        break;
      }
      case 5: {
        { precise uint t = id; a += t; }
        a += a;
        break;
      }
      default: {
        { precise uint t = uint(int(array[a & 3]) >> ((d ^ 1402415504u) & 31)); a ^= t; }
        a ^= max((a < d ? id : a), 641u);
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (min(i0, id) < (a >> (d & 31))) { { uint t = c; c = d; d = t; } break; }
        { precise uint t = ((d & 3) != (array[id & 3] & 3) ? (c < u ? c : c) : b); b ^= t; }
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { uint t = a; a = b; b = t; }
        { uint t = c; c = a; a = t; }
        a ^= c;
        b += (~min(id, d));
      } }
      [branch] if ((v + 691493998u) >= v) { a ^= uint(max(int(b), int(uint(min(int(a), int(b)))))); break; }
      d ^= ((b + 4225951675u) / (max(d, d) | 1));
    } }
  } else {
    { uint t = d; d = c; c = t; }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (uint(min(int(u), int(d))) >= (d | c)) { discard; }
      c += min(uniforms[id & 3].w, c);
      [branch] if (uniforms[1].z < (uniforms[1].z / (i0 | 1))) { a = uint(max(int((reversebits(b))), int(d))); continue; }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(uint(min(int(d), int(65535u)))) >= int(uint(min(int(id), int(id))))) { d ^= (source[v % 42].w >= (c / (2874708116u | 1)) ? (id * c) : (a * b)); break; }
  } }
  [forcecase] switch (v & 7) {
  default: {
    b = c;
    break;
  }
  case 7: {
    b ^= (firstbithigh(id));
    break;
  }
  case 4:
  case 2: {
    c ^= ((b - uniforms[2].z) + d);
    break;
  }
  case 1: {
    [forcecase] switch (typed[uniforms[3].z & 63] & 7) {
    default:
    case 4: {
      { precise uint t = id; d ^= t; }
      { precise uint t = uniforms[a & 3].w; d += t; }
      break;
    }
    case 5: {
      [branch] if (int(typed[u & 63]) >= int((u < uniforms[1].z ? v : v))) {
        [branch] if (int(min(b, 2834267285u)) < int((c | 4229801619u))) { { precise uint t = (firstbitlow((a * u))); b = t; } discard; }
        c = array[b & 3];
      } else {
        { precise uint t = uint(min(int(uint(int(a) >> (id & 31))), int(id))); d ^= t; }
        array[b & 3] = b;
        { precise uint t = (uint(float(int(b))) + (d ^ id)); c = t; }
      }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { precise uint t = ((int(c) < int(id) ? id : b) - (a - 3690547797u)); c ^= t; }
      b = array[uint(min(int(id), int(i0))) & 3];
      [branch] if ((id & 7) < 1) {
        array[(c / (d | 1)) & 3] = uint(int(d) >> (32u & 31));
        { uint t = c; c = b; b = t; }
        d += uint(min(int(uint(max(int(c), int(c)))), int(1506613546u)));
      } else {
        { precise uint t = d; d += t; }
        d += (uint(min(int(b), int(b))) ^ uint(int(image.SampleLevel(nearest, (float2(d & 7, a & 7) + 0.5) / 8.0, 0).x)));
      }
    } }
    break;
  }
  case 5: {
    a = (countbits((firstbitlow(c))));
    break;
  }
  }
  { precise uint t = a; b += t; }
  [forcecase] switch ((d * 64u) & 7) {
  case 2:
  case 1: {
    [forcecase] switch (max(b, id) & 7) {
    case 2: {
      [branch] if (((c | a) & 3) != ((d | 4265502328u) & 3)) {
        v ^= uint(min(int((u / (uniforms[2].z | 1))), int(16u)));
        d = d;
        d ^= uint(int(uint(min(int(c), int(1241341320u)))) >> (id & 31));
      } else {
        u = ((v & uniforms[2].z) - u);
        array[max(a, b) & 3] = b;
        array[(b >> (2838258612u & 31)) & 3] = ((c * 5u) * uint(max(int(id), int(a))));
        array[u & 3] = (uint(abs(int(a))));
      }
      break;
    }
    default: {
      array[(countbits(v)) & 3] = (uint(int(a) >> (641u & 31)) * d);
      a ^= (~raw.Load((id & 63) * 4));
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (((uniforms[0].z ^ uniforms[2].z) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (d << (1117993329u & 31)); d += t; }
      } }
      d ^= max((d | 2146311856u), c);
      break;
    }
    case 1: {
      d ^= ((b / (c | 1)) | (b | v));
      break;
    }
    }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
