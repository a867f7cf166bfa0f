cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(u - v) & 3] = uniforms[raw.Load((a & 63) * 4) & 3].w;
  [branch] if (v < min(u, uniforms[3].z)) {
    c += uniforms[u & 3].w;
    a = uint(max(int(array[c & 3]), int(255u)));
  } else {
    [branch] if ((id & 7) < 4) {
      v = (u & 16777215u);
      d += ((c < d ? c : c) | max(b, v));
    }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (int((a / (u | 1))) >= int(d)) {
        a += b;
        [branch] if (((uint(max(int(i0), int(c))) ^ array[c & 3]) & 1) == 0) { break; }
      } else {
        v ^= max(uint(int(uniforms[0].z) >> (65u & 31)), 64u);
        v = uniforms[3].z;
        d ^= (uint(abs(int(min(a, c)))));
      }
      c ^= uint(int(uint(int(b) >> (a & 31))) >> ((c << (2353194233u & 31)) & 31));
    } }
    a ^= ((c ^ 1379421284u) + uint(min(int(d), int(16777215u))));
    [forcecase] switch (uniforms[uniforms[2].z & 3].w & 7) {
    default: {
      { precise uint t = (uniforms[2].z + 3793733987u); b += t; }
      [branch] if ((b >> (1309389431u & 31)) >= (id / (id | 1))) {
        array[raw.Load((v & 63) * 4) & 3] = c;
      } else {
        { precise uint t = id; c ^= t; }
        c += (uint(min(int(c), int(b))) >> ((c * 3883040858u) & 31));
        v ^= uint(min(int(uniforms[0].z), int((u | uniforms[3].z))));
      }
      break;
    }
    case 1: {
      a ^= ((~a) < (a - 2976132612u) ? uint(max(int(a), int(v))) : ((id & 7) < 5 ? a : d));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = uint(min(int(id), int(max(b, 2456740249u))));
        { precise uint t = a; c += t; }
        [branch] if ((((uniforms[2].z * 4056840088u) ^ (u * uniforms[1].z)) & 1) == 0) { { uint t = b; b = a; a = t; } break; }
        c += (uint(int(c) >> (d & 31)) * b);
      } }
      break;
    }
    case 4: {
      [forcecase] switch (source[c % 42].x & 7) {
      default:
      case 3: {
        a += min(c, array[b & 3]);
        break;
      }
      case 5: {
        d ^= ((-c) * min(c, 2634721089u));
        break;
      }
      }
      break;
    }
    case 6: {
      c ^= texels.Load(int3(((id & 7) < 5 ? a : id) & 7, (reversebits(c)) & 7, 0)).x;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = d; d = a; a = t; }
        a ^= typed[(a >> (1927717078u & 31)) & 63];
      } }
      break;
    }
    case 0: {
      [branch] if (typed[uniforms[0].z & 63] >= (u - 31u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((((u >> (65535u & 31)) ^ v) & 1) == 0) { d = max((~uniforms[2].z), max(d, 3837007171u)); continue; }
        [branch] if ((array[i0 & 3] & 3) != (array[d & 3] & 3)) { break; }
        d ^= (b % (2147483648u | 2));
        a ^= (d << ((b + uniforms[0].z) & 31));
      } }
      break;
    }
    case 7: {
      [branch] if ((source[b % 42].z & 3) != ((c % (c | 2)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  }
  { uint t = a; a = b; b = t; }
  d ^= max((b / (4135912290u | 1)), (b >> (b & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
