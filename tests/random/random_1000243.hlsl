// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((b << (b & 31)) & 7) {
    default: {
      [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(d & 7, b & 7) + 0.5) / 8.0, 0).z))) < int((id >> (b & 31)))) { break; }
      break;
    }
    case 3: {
      { uint t = b; b = a; a = t; }
      break;
    }
    case 4: {
      [branch] if ((uint(max(int(d), int(id))) & 3) != ((uniforms[3].z % (i0 | 2)) & 3)) { a ^= max((c / (id | 1)), (uniforms[2].z * 2033652063u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 1: {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (d >= (c >> (c & 31))) { b += (d | (countbits(d))); continue; }
        [branch] if (int((uint(abs(int(i0))))) < int(min(i1, uniforms[2].z))) { continue; }
        [branch] if (int(b) >= int((~id))) { break; }
      } }
      [branch] if ((((~i0) ^ array[a & 3]) & 1) == 0) { array[max(a, 703435832u) & 3] = c; break; }
      break;
    }
    case 6: {
      b = ((b | 1388690370u) / (((id & 3) != (c & 3) ? d : b) | 1));
      break;
    }
    case 2: {
      { precise uint t = ((double(d) - min(double(int(b)), double(float(int(d))))) == ((0.75 * 0.75) + 0.75) ? c : 976157873u); a += t; }
      { uint old; InterlockedOr(slots[id], uint(int(b) >> (id & 31)), old); c ^= old; }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((uint(int(image.SampleLevel(nearest, (float2(uniforms[2].z & 7, i1 & 7) + 0.5) / 8.0, 0).y)) & 3) != ((v >> (3249871026u & 31)) & 3)) {
        array[max(c, 2445144273u) & 3] = (firstbithigh(array[c & 3]));
        { precise uint t = (-4294967296.5 < min((-4294967296.5 + -4294967296.5), (double(c) + double(b))) ? i1 : 641u); a += t; }
        a ^= (firstbithigh((i1 | d)));
      } else {
        [branch] if ((c ^ 1748616480u) < (d / (1789462230u | 1))) { c = texels.Load(int3(d & 7, (i0 / (65535u | 1)) & 7, 0)).y; continue; }
        { uint t = d; d = a; a = t; }
        d = d;
      }
      { precise uint t = uint(double(a)); b += t; }
    } }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { precise uint t = array[(b >> (204898170u & 31)) & 3]; d = t; }
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        a += ((d % (b | 2)) + (id << (1777032957u & 31)));
        u ^= (min(i1, 2325912572u) + uint(int(i0) >> (i2 & 31)));
        { uint old; InterlockedMax(slots[id], b, old); a ^= old; }
      } }
    } }
  } }
  { uint old; InterlockedXor(slots[id], uint(max(int(d), int(a))), old); c ^= old; }
  [branch] if (((uniforms[id & 3].w ^ d) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = uniforms[3].z; c = t; }
  { precise uint t = ((max(-4294967296.5, double(int(a))) * (double(uniforms[3].z) - -4294967296.5)) >= (max(double(id), double(int(b))) + double(int(a))) ? b : 1472759642u); c += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((i0 / (u | 1)) & 7) {
    case 4:
    case 6: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { precise uint t = max((u & id), 5u); c = t; }
      } }
      break;
    }
    }
    array[min(d, uniforms[0].z) & 3] = ((uint(abs(int(c)))) * (id ^ v));
    c ^= (uint(abs(int(uint(max(int(c), int(c)))))));
    c += texels.Load(int3((a + a) & 7, uint(int(image.SampleLevel(nearest, (float2(u & 7, c & 7) + 0.5) / 8.0, 0).x)) & 7, 0)).x;
  } }
  { precise uint t = (int(((c & 3) != (v & 3) ? u : a)) >= int(uint(max(int(d), int(1236348438u)))) ? (~d) : (id ^ id)); b = t; }
  b ^= (uint(min(int(uniforms[1].z), int(0u))) / (array[c & 3] | 1));
  { precise uint t = ((((d ^ b) & 1) == 0 ? a : b) % ((a >> (c & 31)) | 2)); a ^= t; }
  [branch] if (((((u ^ uniforms[3].z) & 1) == 0 ? uniforms[3].z : u) & 3) != (uniforms[u & 3].w & 3)) {
    { precise uint t = (b < (c ^ a) ? (-d) : (b >> (3u & 31))); b = t; }
    [branch] if (uint(min(int(v), int(v))) < (uniforms[2].z - 3576792422u)) {
      { uint t = a; a = b; b = t; }
      [forcecase] switch ((b / (u | 1)) & 7) {
      case 2:
      case 4:
      default: {
        [branch] if (int((u % (b | 2))) < int((~a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= a;
        break;
      }
      case 7: {
        a += (b - (d << (v & 31)));
        break;
      }
      }
      [forcecase] switch ((u % (u | 2)) & 7) {
      default: {
        b += (~uint(int(image.SampleLevel(nearest, (float2(b & 7, d & 7) + 0.5) / 8.0, 0).z)));
        break;
      }
      case 6: {
        array[d & 3] = uint(min(int((a / (2u | 1))), int(d)));
        array[(firstbithigh(id)) & 3] = (firstbitlow((c & 3224111628u)));
        break;
      }
      case 4: {
        b += uint(max(int((a * 65u)), int((firstbitlow(b)))));
        break;
      }
      case 2: {
        { precise uint t = uint(float(double(v))); c += t; }
        [branch] if ((((uniforms[0].z + 31u) ^ max(uniforms[3].z, v)) & 1) == 0) { array[uint(max(int(d), int(32u))) & 3] = ((d >= a ? id : id) + 16777215u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        { precise uint t = (~(a % (id | 2))); b ^= t; }
        break;
      }
      }
      [branch] if (int((reversebits(uniforms[3].z))) < int(v)) {
        { uint t = c; c = a; a = t; }
      } else {
        a ^= uint(max(int(v), int(uint(min(int(b), int(255u))))));
        c = ((-id) + c);
      }
    }
    [branch] if ((uniforms[2].z * uniforms[3].z) >= max(u, u)) {
      a = (-(firstbithigh(id)));
      { uint t = a; a = b; b = t; }
      b ^= uint(max(int(uint(min(int(c), int(c)))), int((a / (b | 1)))));
      [branch] if (int((v | u)) >= int(uint(max(int(uniforms[0].z), int(v))))) { b = (id < a ? d : uint(int(a) >> (2445691930u & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      v += (uint(max(int(uniforms[0].z), int(uniforms[0].z))) * (v << (uniforms[2].z & 31)));
    }
  } else {
    d ^= texels.Load(int3((a >> (a & 31)) & 7, texels.Load(int3(c & 7, id & 7, 0)).w & 7, 0)).x;
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
