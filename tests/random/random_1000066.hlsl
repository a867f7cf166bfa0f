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
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((v - 2950287032u) & 3) != ((v / (160136206u | 1)) & 3)) { d = (array[c & 3] % (2481694251u | 2)); break; }
    array[(reversebits(id)) & 3] = uniforms[id & 3].w;
    [branch] if (((uint(min(int(u), int(727298684u))) ^ (id | d)) & 1) == 0) {
      [branch] if (int((a % (4294967295u | 2))) < int(typed[b & 63])) { { precise uint t = uint(max(int((c | 1u)), int(uint(min(int(a), int(a)))))); a += t; } break; }
      [branch] if ((i0 < i0 ? u : u) < uniforms[0].z) { d += uniforms[uint(int(v) >> (id & 31)) & 3].w; continue; }
      [branch] if (int(uniforms[c & 3].w) >= int((((a ^ c) & 1) == 0 ? b : b))) { b ^= ((array[i0 & 3] & 3) != (uint(max(int(d), int(c))) & 3) ? id : (b << (v & 31))); break; }
    } else {
      [branch] if (((id ^ source[v % 42].z) & 1) == 0) {
        c += c;
        array[(id ^ id) & 3] = b;
      } else {
        a = (uint(max(int(a), int(c))) - ((b & 3) != (c & 3) ? b : c));
        [branch] if (((uniforms[v & 3].w ^ raw.Load((a & 63) * 4)) & 1) == 0) { break; }
      }
    }
    [branch] if (((a ^ ((id & 7) < 5 ? id : d)) & 1) == 0) { continue; }
  } }
  [branch] if (v < raw.Load((u & 63) * 4)) {
    [branch] if (int((uniforms[2].z - 4294967280u)) < int((u << (b & 31)))) {
      [branch] if (((raw.Load((a & 63) * 4) ^ uint(int(a) >> (u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c ^= id;
    } else {
      [forcecase] switch ((a >> (3u & 31)) & 7) {
      case 1: {
        array[uniforms[a & 3].w & 3] = (c / ((int(a) >= int(id) ? a : d) | 1));
        c = b;
        break;
      }
      case 0:
      case 2: {
        { uint t = a; a = d; d = t; }
        break;
      }
      }
    }
    b = min(array[v & 3], uniforms[c & 3].w);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a += c;
        { precise uint t = (texels.Load(int3(c & 7, c & 7, 0)).z + 1390099459u); d += t; }
        array[(id - b) & 3] = c;
        [branch] if (int((i1 & i0)) >= int((u / (1264855170u | 1)))) { array[(c ^ 3630565961u) & 3] = (uniforms[a & 3].w << ((int(b) >= int(c) ? id : a) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [forcecase] switch ((v >> (u & 31)) & 7) {
      case 5: {
        array[min(d, d) & 3] = ((reversebits(id)) & (c - a));
        c += (a / ((countbits(uniforms[0].z)) | 1));
        break;
      }
      case 0: {
        { precise uint t = (((uniforms[2].z >> (31u & 31)) & 3) != (max(c, b) & 3) ? (id / (1974255445u | 1)) : c); d += t; }
        break;
      }
      default:
      case 6: {
        array[(uint(abs(int(u)))) & 3] = min(uint(max(int(a), int(b))), i0);
        b = (id - (c + 1696126536u));
        break;
      }
      case 2: {
        b += (array[a & 3] >= d ? uint(int(a) >> (id & 31)) : min(c, d));
        [branch] if ((u & 3) != (uint(min(int(c), int(d))) & 3)) { { precise uint t = d; d ^= t; } break; }
        break;
      }
      }
      [forcecase] switch (source[b % 42].x & 7) {
      case 2:
      case 6: {
        [branch] if (min(i0, b) >= (v << (4294967280u & 31))) { { precise uint t = array[u & 3]; b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = ((d | b) ^ 342878521u); d += t; }
        break;
      }
      default:
      case 7: {
        [branch] if ((id & 7) < 5) { array[uint(min(int(c), int(2593348056u))) & 3] = (c | typed[id & 63]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (raw.Load((i0 & 63) * 4) >= (int(i0) >= int(v) ? u : i0)) { array[array[id & 3] & 3] = ((source[a % 42].x & 3) != ((b & 7u) & 3) ? array[u & 3] : (c + 4294967295u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } }
    { uint t = c; c = d; d = t; }
  }
  [branch] if (uniforms[u & 3].w >= id) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = uint(min(int(id), int((c << (id & 31))))); a = t; }
  [forcecase] switch ((((uniforms[0].z ^ u) & 1) == 0 ? uniforms[0].z : v) & 7) {
  case 3: {
    [branch] if ((u / (u | 1)) < uint(min(int(uniforms[2].z), int(1655663547u)))) {
      a = min(d, c);
      c = id;
      [branch] if ((uniforms[2].z - uniforms[1].z) >= u) { { precise uint t = (-(firstbithigh(a))); a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b += max((int(id) < int(b) ? v : id), uint(int(image.SampleLevel(nearest, (float2(id & 7, b & 7) + 0.5) / 8.0, 0).z)));
        d ^= ((c | c) >> ((d & 563020883u) & 31));
        array[min(i1, b) & 3] = ((id & 3) != (min(d, i1) & 3) ? d : uint(min(int(b), int(c))));
        array[(countbits(d)) & 3] = raw.Load((b & 63) * 4);
      } }
      [branch] if ((v + uniforms[1].z) < uint(int(uniforms[0].z) >> (i0 & 31))) {
        { precise uint t = uint(int((id / (u | 1))) >> (array[id & 3] & 31)); d ^= t; }
        b = (max(d, 32u) % (2147483647u | 2));
        { precise uint t = array[max(v, d) & 3]; c = t; }
      } else {
        d += uint(min(int((d & 2u)), int(id)));
        d += ((c - a) ^ (v < uniforms[0].z ? uniforms[1].z : d));
      }
    } }
    break;
  }
  case 4: {
    c = typed[(d + 1380493632u) & 63];
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        v ^= uint(max(int((i0 ^ uniforms[0].z)), int((int(v) >= int(u) ? i0 : u))));
      } }
      v ^= (reversebits((uniforms[3].z - u)));
    } }
    break;
  }
  default:
  case 6: {
    [branch] if (uint(int(image.SampleLevel(nearest, (float2(b & 7, b & 7) + 0.5) / 8.0, 0).x)) >= uint(int(id) >> (b & 31))) {
      [branch] if ((u ^ v) < (u >> (v & 31))) {
        d = ((c - c) - b);
        [branch] if (int((v << (d & 31))) >= int((u ^ a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (id | 1u); a ^= t; }
      } else {
        { precise uint t = ((uniforms[0].z & d) | 2935799366u); c += t; }
        { uint t = c; c = a; a = t; }
        [branch] if (uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).x)) < (((v ^ u) & 1) == 0 ? uniforms[3].z : v)) { { precise uint t = uint(float(double(int(c)))); d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= (firstbitlow(uint(min(int(b), int(a)))));
      }
      [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[id & 3] = (firstbitlow(id));
    } else {
      { precise uint t = (int((firstbithigh(id))) >= int((int(a) >= int(id) ? d : u)) ? id : a); c = t; }
    }
    c ^= (c * (b + 0u));
    break;
  }
  case 0: {
    { precise uint t = uint(min(int((a % (d | 2))), int(typed[id & 63]))); d ^= t; }
    array[(id * id) & 3] = source[(id < a ? a : d) % 42].z;
    break;
  }
  }
  { precise uint t = b; a = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
