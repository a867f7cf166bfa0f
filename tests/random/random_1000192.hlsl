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
  b += uint(int((a | 3337576581u)) >> (uniforms[3].z & 31));
  [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c += a;
  [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((firstbitlow(b)) < (id < v ? id : b)) {
    c += uint(max(int(uint(int(a) >> (2882348736u & 31))), int(1672611941u)));
  } else {
    c += array[(b | 4223594014u) & 3];
    [branch] if (int((~d)) >= int(uint(min(int(a), int(2818589282u))))) {
      [forcecase] switch ((uint(abs(int(a)))) & 7) {
      default:
      case 7: {
        d ^= (uint(int(b) >> (c & 31)) - 648072924u);
        break;
      }
      case 6: {
        { precise uint t = ((uint(abs(int(a)))) * 2983021735u); d = t; }
        break;
      }
      case 3: {
        b = (int(uint(int(v) >> (a & 31))) >= int(uint(min(int(v), int(c)))) ? (firstbitlow(d)) : (a * a));
        a ^= min((a << (a & 31)), uint(int(a) >> (1946103268u & 31)));
        break;
      }
      case 4: {
        { precise uint t = u; c ^= t; }
        break;
      }
      case 0: {
        { uint t = a; a = b; b = t; }
        { precise uint t = ((id & 16777215u) ^ b); c = t; }
        break;
      }
      }
      { uint t = c; c = d; d = t; }
      [branch] if ((u | uniforms[2].z) >= uint(int(c) >> (id & 31))) {
        v += min(v, uniforms[1].z);
        d ^= ((-u) << (2234649082u & 31));
        d ^= uint(int(uniforms[1].z) >> ((d / (d | 1)) & 31));
      }
      array[(countbits(d)) & 3] = uint(int((id * 2249325604u)) >> ((c & id) & 31));
    } else {
      { precise uint t = id; d = t; }
      b ^= d;
    }
    c = (a / ((c & b) | 1));
    [branch] if (max(uniforms[1].z, uniforms[1].z) >= (uniforms[1].z << (4294967280u & 31))) {
      v += uniforms[(uniforms[3].z | uniforms[1].z) & 3].w;
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (int((reversebits(a))) >= int(id)) { { precise uint t = ((u < d ? a : u) % (2327197237u | 2)); d ^= t; } continue; }
        [branch] if (((v + i0) & 3) != ((v % (u | 2)) & 3)) { break; }
        d ^= max((uniforms[2].z & 641u), 300206995u);
        { uint t = d; d = b; b = t; }
      } }
    }
  }
  { precise uint t = ((a * 1635195969u) - uint(max(int(a), int(4294967295u)))); c += t; }
  [branch] if ((uniforms[0].z & 3) != (max(u, v) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((d << (a & 31))) >= int(a)) {
        { uint old; InterlockedMax(slots[id], a, old); b ^= old; }
      } else {
        { precise uint t = ((d / (b | 1)) | uint(min(int(c), int(3078824236u)))); c = t; }
      }
    } }
  } else {
    [branch] if (int(texels.Load(int3(uniforms[3].z & 7, v & 7, 0)).x) < int(max(u, u))) {
      [branch] if (max(c, c) >= (int(id) < int(a) ? d : id)) { { uint t = d; d = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = (firstbitlow((d ^ d))); a = t; }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = b; b = a; a = t; }
        b ^= (int(c) < int((b - 2722504962u)) ? uint(int(b) >> (65535u & 31)) : (i0 >> (2328891183u & 31)));
      } }
      { uint t = a; a = b; b = t; }
    } else {
      a ^= (uint(max(int(u), int(d))) >> (0u & 31));
      d += b;
      d = a;
    }
    [branch] if (int((u * uniforms[1].z)) >= int((u | u))) {
      array[(d - c) & 3] = (((b & 65535u) & 3) != (d & 3) ? max(c, d) : min(c, d));
      [branch] if (a < (((id ^ d) & 1) == 0 ? b : d)) {
        { uint t = c; c = d; d = t; }
      }
      [forcecase] switch ((countbits(a)) & 7) {
      case 2:
      case 5: {
        a ^= (uint(min(int(d), int(1048765440u))) + 3u);
        c += a;
        break;
      }
      case 1:
      case 3: {
        array[u & 3] = ((int(id) < int(c) ? c : id) ^ (d < c ? id : a));
        break;
      }
      default: {
        u = uniforms[3].z;
        d += (u - uint(min(int(v), int(u))));
        break;
      }
      }
      b = max((d - a), array[v & 3]);
    } else {
      c += array[min(c, d) & 3];
      { precise uint t = uint(max(int(v), int((uniforms[1].z / (4123966903u | 1))))); b = t; }
      c = b;
    }
    [branch] if ((id & 7) < 4) {
      { precise uint t = array[(uniforms[0].z << (4058857367u & 31)) & 3]; d += t; }
      b = a;
      v ^= v;
      c = texels.Load(int3((id + u) & 7, c & 7, 0)).x;
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
