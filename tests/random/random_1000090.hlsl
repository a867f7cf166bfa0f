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
  [branch] if ((id << (c & 31)) < array[d & 3]) {
    u ^= typed[(v | 0u) & 63];
    array[array[b & 3] & 3] = (reversebits(typed[id & 63]));
    c += max(uint(max(int(b), int(3422261304u))), array[u & 3]);
  } else {
    u += uint(min(int((uniforms[2].z >= uniforms[1].z ? uniforms[2].z : u)), int(2233359660u)));
    [branch] if ((b - id) < raw.Load((c & 63) * 4)) {
      [branch] if (((max(b, 3299576104u) ^ b) & 1) == 0) {
        array[(reversebits(uniforms[3].z)) & 3] = c;
        u ^= source[(uniforms[3].z / (v | 1)) % 42].x;
      }
      [forcecase] switch (raw.Load((b & 63) * 4) & 7) {
      case 6:
      case 0: {
        c ^= (countbits((id + 3532358354u)));
        a ^= (id - (d | id));
        break;
      }
      case 2:
      default: {
        array[max(uniforms[1].z, c) & 3] = uint(min(int((b << (id & 31))), int(typed[d & 63])));
        b ^= uint(max(int(array[c & 3]), int(raw.Load((c & 63) * 4))));
        break;
      }
      case 1: {
        a = (array[id & 3] | min(b, c));
        break;
      }
      }
      [forcecase] switch ((a * 2u) & 7) {
      case 4: {
        c = (countbits(typed[d & 63]));
        break;
      }
      case 6: {
        b ^= ((((firstbitlow(a)) ^ (b & v)) & 1) == 0 ? (id / (b | 1)) : (id % (a | 2)));
        break;
      }
      default: {
        c = uint(max(int(id), int(65535u)));
        c = id;
        break;
      }
      case 0: {
        c += (c / (((b & 3) != (d & 3) ? a : b) | 1));
        break;
      }
      case 1: {
        [branch] if (((max(a, 3209789308u) ^ (b | b)) & 1) == 0) { b = (firstbithigh((reversebits(id)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } else {
      b += ((id - 16u) << (texels.Load(int3(c & 7, id & 7, 0)).w & 31));
      { uint old; InterlockedAdd(slots[id], uint(min(int(d), int(d))), old); d ^= old; }
      { uint t = a; a = d; d = t; }
    }
    b += (array[id & 3] - (-a));
  }
  [branch] if (int((u ^ u)) < int(u)) {
    [branch] if (((uniforms[u & 3].w ^ (((u ^ v) & 1) == 0 ? u : u)) & 1) == 0) {
      [branch] if (int((id + uniforms[0].z)) < int(uint(int(b) >> (id & 31)))) {
        d = uint(int(image.SampleLevel(nearest, (float2(d & 7, (id / (714416735u | 1)) & 7) + 0.5) / 8.0, 0).w));
        { uint old; InterlockedExchange(slots[id], min(id, 2400596124u), old); d ^= old; }
        v ^= uint(int(uint(max(int(uniforms[3].z), int(v)))) >> (1767282234u & 31));
        { uint old; InterlockedOr(slots[id], b, old); a ^= old; }
      } else {
        u = v;
        v += u;
        c ^= uint(min(int(c), int((id | d))));
      }
      array[(u | d) & 3] = ((id % (id | 2)) ^ (~b));
    } else {
      b += array[(uint(abs(int(c)))) & 3];
    }
    [branch] if (((uniforms[2].z ^ 2036337884u) & 3) != (uniforms[2].z & 3)) {
      [forcecase] switch (source[uniforms[0].z % 42].w & 7) {
      case 3:
      case 0: {
        v ^= raw.Load((v & 63) * 4);
        a += (typed[c & 63] < (int(id) < int(d) ? d : c) ? (v % (u | 2)) : c);
        break;
      }
      default: {
        v ^= uint(int(image.SampleLevel(nearest, (float2(min(uniforms[1].z, 641u) & 7, (uint(abs(int(uniforms[0].z)))) & 7) + 0.5) / 8.0, 0).w));
        break;
      }
      case 6: {
        v = max(u, v);
        u += v;
        break;
      }
      case 7: {
        b = b;
        b ^= source[(u - id) % 42].z;
        break;
      }
      }
      [branch] if (((u + id) & 3) != (a & 3)) {
        array[c & 3] = ((uint(abs(int(id)))) - d);
        v ^= (uniforms[3].z | 1512921221u);
        u += (-texels.Load(int3(uniforms[2].z & 7, u & 7, 0)).w);
        c = d;
      } else {
        array[(c * d) & 3] = (uint(int(u) >> (d & 31)) * (c >> (d & 31)));
        d += ((id << (id & 31)) % (502580089u | 2));
      }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { uint old; InterlockedMax(slots[id], array[a & 3], old); d ^= old; }
      [branch] if ((((d < c ? v : d) ^ typed[id & 63]) & 1) == 0) { continue; }
    } }
    { uint old; InterlockedXor(slots[id], b, old); b ^= old; }
    a ^= min(min(c, 1807520227u), 3728923531u);
  }
  { uint t = d; d = a; a = t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    b = uint(min(int((firstbitlow(c))), int((uniforms[3].z & 3909073902u))));
    { uint t = b; b = d; d = t; }
    [forcecase] switch ((firstbithigh(a)) & 7) {
    case 3:
    default:
    case 7: {
      b ^= ((u / (uniforms[1].z | 1)) * 127199473u);
      d += source[(a | b) % 42].y;
      break;
    }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (((min(uniforms[3].z, 1306286884u) ^ (v * 1044929222u)) & 1) == 0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u = (max(u, v) * 3u);
        [branch] if ((c + i0) >= max(a, 3965653637u)) { continue; }
        [branch] if (int((id % (a | 2))) >= int(id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    }
    [branch] if (((uniforms[0].z < c ? id : id) & 3) != ((((d ^ a) & 1) == 0 ? id : c) & 3)) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
