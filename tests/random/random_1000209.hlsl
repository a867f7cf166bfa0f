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
  b += ((id * a) * uint(int(d) >> (a & 31)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((reversebits(i0)) & 3) != (uniforms[uniforms[2].z & 3].w & 3)) { continue; }
    [branch] if (uint(min(int(c), int(3856449712u))) >= (b + id)) {
      [branch] if (int((id & 4294967295u)) < int((uniforms[3].z < a ? a : b))) { continue; }
      [branch] if (((u ^ uniforms[0].z) & 1) == 0) {
        { precise uint t = uniforms[array[d & 3] & 3].w; c += t; }
        a = (-d);
        { uint t = a; a = b; b = t; }
      } else {
        [branch] if (source[v % 42].y >= (countbits(v))) { a ^= array[(countbits(c)) & 3]; break; }
        [branch] if ((a / (c | 1)) < uint(int(uniforms[1].z) >> (id & 31))) { break; }
        c += uint(min(int((uniforms[1].z ^ d)), int(2158988u)));
        { precise uint t = uint(min(int((a | c)), int(65u))); b = t; }
      }
      array[(int(c) < int(c) ? d : b) & 3] = ((c >= u ? uniforms[2].z : d) << ((firstbitlow(b)) & 31));
    }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (int((int(u) < int(i0) ? u : i0)) < int(min(i0, 3257413281u))) { { precise uint t = (countbits((d & d))); d ^= t; } break; }
      [branch] if (int(uniforms[3].z) >= int((((i0 ^ v) & 1) == 0 ? i0 : i1))) { break; }
    } }
    [branch] if ((i0 * v) >= v) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        array[(reversebits(a)) & 3] = (int(max(d, id)) < int((a >> (v & 31))) ? (b + 2973354420u) : (d & v));
        a = typed[(b ^ c) & 63];
        { precise uint t = ((d << (1251818853u & 31)) - (b + c)); d += t; }
        { uint t = d; d = b; b = t; }
      } }
      c += typed[v & 63];
      [branch] if (int((countbits(c))) < int(i0)) { break; }
      d += (firstbitlow((firstbitlow(c))));
    }
  } }
  { uint t = d; d = a; a = t; }
  { precise uint t = a; c ^= t; }
  { precise uint t = (b << (1817202590u & 31)); c ^= t; }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((a >> (a & 31)) >= uint(min(int(u), int(b)))) { a ^= uint(int(image.SampleLevel(nearest, (float2((~b) & 7, (d << (c & 31)) & 7) + 0.5) / 8.0, 0).z)); break; }
    c = ((d | c) | (b - c));
    a += array[uint(int(c) >> (id & 31)) & 3];
    [forcecase] switch ((v % (v | 2)) & 7) {
    case 7: {
      b += ((u * id) & id);
      break;
    }
    case 4: {
      c = i0;
      break;
    }
    default: {
      [branch] if ((id & 7) < 6) { d += array[(~id) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((min(i0, i0) ^ uint(int(image.SampleLevel(nearest, (float2(i0 & 7, i0 & 7) + 0.5) / 8.0, 0).y))) & 1) == 0) { break; }
      break;
    }
    case 1: {
      [branch] if ((((firstbithigh(id)) ^ uint(int(a) >> (65u & 31))) & 1) == 0) { v += (u - uniforms[uniforms[1].z & 3].w); break; }
      break;
    }
    case 5: {
      { precise uint t = typed[uint(min(int(v), int(2959495960u))) & 63]; d += t; }
      [branch] if (int(source[i0 % 42].x) < int(i0)) { { uint t = a; a = b; b = t; } break; }
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
