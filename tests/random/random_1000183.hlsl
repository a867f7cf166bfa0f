cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    a = (max(a, 2656429156u) << ((((a ^ a) & 1) == 0 ? d : id) & 31));
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((((-i1) ^ c) & 1) == 0) { u += v; continue; }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        v = texels.Load(int3((i0 & 3368245139u) & 7, u & 7, 0)).x;
        [branch] if (int(((i0 & 3) != (i1 & 3) ? i2 : uniforms[1].z)) >= int(i1)) { d ^= (uint(int(id) >> (3728432781u & 31)) | 494136199u); break; }
      } }
      v = ((i1 | 5u) - (u % (uniforms[1].z | 2)));
    } }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [forcecase] switch (uint(min(int(v), int(v))) & 7) {
      case 0:
      case 6:
      case 3: {
        c = a;
        break;
      }
      }
      v += (int(max(i1, uniforms[1].z)) < int((int(v) < int(u) ? u : uniforms[1].z)) ? uniforms[2].z : (i0 >= uniforms[2].z ? v : u));
    } }
    [forcecase] switch (uint(int(i0) >> (u & 31)) & 7) {
    case 2: {
      d ^= min((a / (16u | 1)), (i0 | d));
      break;
    }
    default: {
      [branch] if (int(id) >= int((a % (3119033705u | 2)))) { v ^= min(uint(int(uniforms[1].z) >> (i0 & 31)), i0); break; }
      [branch] if ((v & 3) != (uniforms[i0 & 3].w & 3)) { break; }
      break;
    }
    case 6: {
      [branch] if ((((c & 1983975102u) ^ a) & 1) == 0) { discard; }
      [branch] if (int((a % (2147483647u | 2))) < int(c)) {
        b += (a | id);
        a += (-(a / (v | 1)));
      } else {
        b = ((b << (1075583054u & 31)) | 2152524928u);
        a += min((a >> (1236772263u & 31)), id);
        [branch] if (int((id * 3638990605u)) < int((id << (3359460614u & 31)))) { discard; }
      }
      break;
    }
    }
  } }
  c += ((a | 157296237u) | 3436661290u);
  v = uint(int(v) >> (2297946168u & 31));
  u ^= max(v, u);
  a += min((uniforms[1].z & a), 3813001249u);
  [branch] if (((v - uniforms[1].z) & 3) != ((v & 1883245422u) & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((uint(max(int(a), int(c))) ^ (a << (1065046934u & 31))) & 1) == 0) { break; }
      v += (-uint(max(int(u), int(v))));
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((countbits(u)) & 3) != (uint(int(i0) >> (uniforms[3].z & 31)) & 3)) {
        v = uniforms[0].z;
        [branch] if (int(array[c & 3]) < int(uint(int(b) >> (3981318398u & 31)))) { v ^= i0; continue; }
        [branch] if (((uniforms[3].z / (255u | 1)) & 3) != (v & 3)) { continue; }
        array[(c & id) & 3] = (int((v & 3590696635u)) < int(c) ? (~c) : texels.Load(int3(b & 7, a & 7, 0)).x);
      }
    } }
  } else {
    [branch] if (texels.Load(int3(v & 7, u & 7, 0)).w < (uniforms[0].z >> (uniforms[1].z & 31))) {
      [forcecase] switch ((-v) & 7) {
      case 2: {
        d ^= c;
        break;
      }
      case 7: {
        u += min((u / (4103913977u | 1)), (v << (uniforms[3].z & 31)));
        break;
      }
      case 6: {
        d = (c & texels.Load(int3(c & 7, a & 7, 0)).x);
        b ^= ((int(c) < int(uniforms[1].z) ? v : b) - (int(c) >= int(c) ? a : v));
        break;
      }
      default: {
        a += uniforms[0].z;
        d ^= ((c >> (d & 31)) < (c >> (3472536883u & 31)) ? v : (c << (565488537u & 31)));
        break;
      }
      }
      [branch] if (int(uint(int(id) >> (2u & 31))) >= int(uint(max(int(b), int(c))))) {
        a += min((uniforms[2].z & 2147483647u), uint(int(uniforms[0].z) >> (c & 31)));
        { uint t = b; b = c; c = t; }
        a += id;
        array[(c ^ b) & 3] = c;
      } else {
        v += ((countbits(v)) << ((countbits(v)) & 31));
        b += (id & ((id & 7) < 3 ? b : a));
      }
      [branch] if ((((uniforms[2].z << (3439201850u & 31)) ^ min(d, 16u)) & 1) == 0) {
        { uint t = a; a = d; d = t; }
        [branch] if (int(uniforms[1].z) >= int((uniforms[0].z - uniforms[3].z))) { discard; }
        a = b;
        u = ((v >> (u & 31)) / (1444292413u | 1));
      } else {
        b = ((d % (a | 2)) / ((d - 2147483648u) | 1));
        u ^= (max(u, 1251218070u) + 1953913485u);
        d = (((uniforms[1].z & 3) != (d & 3) ? b : a) >> (16777215u & 31));
        u = v;
      }
    }
    c = max((id & uniforms[0].z), 3073709947u);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
