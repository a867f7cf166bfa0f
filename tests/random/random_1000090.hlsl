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
  b += (reversebits((int(v) < int(c) ? b : d)));
  u ^= (max(uniforms[1].z, 22891506u) & v);
  array[(c * 2617506405u) & 3] = uint(min(int(min(a, d)), int(array[v & 3])));
  [forcecase] switch (uint(int(image.SampleLevel(nearest, (float2(v & 7, v & 7) + 0.5) / 8.0, 0).w)) & 7) {
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((a ^ max(id, 16777215u)) & 1) == 0) {
        d ^= ((id | id) << ((b ^ c) & 31));
      }
      array[(b & d) & 3] = c;
    } }
    d = ((id & 7) < 1 ? array[c & 3] : (id << (b & 31)));
    break;
  }
  case 7: {
    [branch] if (uniforms[0].z >= (reversebits(v))) {
      [branch] if (((a - 0u) & 3) != ((u << (d & 31)) & 3)) {
        d ^= (uniforms[c & 3].w << (((id & 7) < 3 ? d : d) & 31));
        b ^= uint(min(int(((a & 3) != (c & 3) ? c : id)), int((-u))));
      } else {
        [branch] if (v >= max(v, u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c ^= uint(max(int(uint(min(int(uniforms[2].z), int(4198566592u)))), int((id / (2736845150u | 1)))));
      } }
      a += (((c / (a | 1)) & 3) != (uniforms[c & 3].w & 3) ? (a % (576399445u | 2)) : (firstbithigh(id)));
      [branch] if ((reversebits(v)) < uint(max(int(uniforms[2].z), int(2u)))) {
        v ^= (u / (uniforms[2].z | 1));
        [branch] if (a < uint(min(int(c), int(v)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += v;
        a += (~uint(int(d) >> (b & 31)));
      } else {
        b += uint(max(int((-c)), int(3148657269u)));
        c = ((id << (a & 31)) % (((c & 3) != (a & 3) ? id : id) | 2));
        u ^= uint(max(int(uint(int(v) >> (3558926955u & 31))), int(255u)));
        u += (uint(abs(int(u))));
      }
    }
    break;
  }
  case 4:
  default: {
    array[uint(min(int(c), int(id))) & 3] = (firstbitlow(array[d & 3]));
    break;
  }
  case 3: {
    { uint old; InterlockedMin(slots[id], (id % (b | 2)), old); c ^= old; }
    break;
  }
  }
  { uint t = a; a = b; b = t; }
  [branch] if (texels.Load(int3(v & 7, uniforms[1].z & 7, 0)).w >= typed[u & 63]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (uniforms[b & 3].w < source[b % 42].x) {
    [branch] if ((id & 7) < 3) {
      b = raw.Load(((uniforms[1].z * id) & 63) * 4);
      [branch] if ((((v & 3) != (uniforms[1].z & 3) ? v : u) & 3) != ((v << (v & 31)) & 3)) { a ^= ((b / (id | 1)) - (uniforms[3].z >> (2490171883u & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a += uint(max(int((b << (3185090006u & 31))), int(((id & 7) < 5 ? b : b))));
    } else {
      { uint t = c; c = d; d = t; }
      b += b;
      { uint old; InterlockedXor(slots[id], (c >= a ? c : c), old); c ^= old; }
      d = b;
    }
    d += array[(id >> (2408504688u & 31)) & 3];
    u += min(u, 3585677789u);
    [branch] if ((((d % (c | 2)) ^ (c & a)) & 1) == 0) { d ^= uniforms[(uint(abs(int(c)))) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    a ^= min((b << (d & 31)), 3564778291u);
    v = uint(int(uint(int(image.SampleLevel(nearest, (float2(v & 7, v & 7) + 0.5) / 8.0, 0).y))) >> (min(u, 2747475962u) & 31));
    a = ((a < uniforms[2].z ? v : b) << (id & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
