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
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch (((i0 & 3) != (i0 & 3) ? i0 : uniforms[0].z) & 7) {
    case 1: {
      [forcecase] switch ((a | a) & 7) {
      case 1: {
        [branch] if (int(max(a, 2011307581u)) >= int(uint(int(image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).y)))) { break; }
        break;
      }
      case 0: {
        array[(~c) & 3] = (~(d ^ b));
        break;
      }
      case 5: {
        { uint t = a; a = b; b = t; }
        break;
      }
      }
      d += (c ^ 65535u);
      break;
    }
    case 4: {
      a += max((firstbitlow(a)), (v >= u ? c : id));
      u ^= ((u >= u ? uniforms[3].z : i0) ^ 4294967280u);
      break;
    }
    default: {
      array[(~id) & 3] = (((b + c) & 3) != (d & 3) ? a : (a ^ id));
      break;
    }
    }
    [branch] if ((b & 3) != (raw.Load((d & 63) * 4) & 3)) { continue; }
    [branch] if (int(min(id, b)) < int(min(b, c))) { continue; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      b ^= (firstbitlow((a * a)));
      [branch] if ((id | d) < (c ^ id)) { { uint t = a; a = d; d = t; } break; }
      b ^= c;
    } }
  } }
  [branch] if (((v ^ uniforms[0].z) & 1) == 0) { a ^= u; discard; }
  v ^= uint(max(int((uint(abs(int(v))))), int(3580196058u)));
  a = (max(u, b) & uint(int(b) >> (0u & 31)));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int(uint(min(int(a), int(d)))) < int((c % (d | 2)))) {
      b += max((c >= c ? d : a), (d & b));
      a ^= ((id ^ 1u) - (d % (a | 2)));
    } else {
      [forcecase] switch (uint(max(int(u), int(u))) & 7) {
      case 3: {
        u ^= ((i0 ^ i0) >> (uint(int(v) >> (v & 31)) & 31));
        [branch] if (((((d & 3) != (id & 3) ? id : b) ^ uniforms[1].z) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        { uint t = b; b = a; a = t; }
        c ^= (uint(min(int(i0), int(a))) >= uint(max(int(d), int(16u))) ? (a % (65u | 2)) : (d * 3872137861u));
        break;
      }
      case 6: {
        a = c;
        v += (((texels.Load(int3(uniforms[0].z & 7, i0 & 7, 0)).y ^ (uniforms[2].z ^ 4294967280u)) & 1) == 0 ? (i0 % (979020295u | 2)) : (reversebits(uniforms[1].z)));
        break;
      }
      case 1: {
        d = ((int(a) < int(id) ? a : c) & (c << (a & 31)));
        break;
      }
      }
      a ^= (raw.Load((a & 63) * 4) < (d - b) ? uniforms[b & 3].w : (id << (c & 31)));
      a ^= ((a * u) * (a + id));
    }
  } }
  { uint t = c; c = a; a = t; }
  { uint t = c; c = a; a = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { precise uint t = a; d += t; }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (((uint(min(int(uniforms[3].z), int(2281621798u))) ^ i0) & 1) == 0) {
        b += (int(array[c & 3]) < int(a) ? d : (b < a ? d : a));
        c += ((d + 1621313502u) * 3071103231u);
        c ^= min((c | c), uniforms[a & 3].w);
      } else {
        [branch] if ((((i0 ^ 3924020186u) ^ u) & 1) == 0) { array[max(i1, 3858520299u) & 3] = max((a * 65u), 0u); break; }
        c ^= uint(int((int(c) >= int(uniforms[1].z) ? a : id)) >> (a & 31));
        c ^= b;
      }
      [branch] if (int(uint(max(int(d), int(2579877818u)))) < int((uint(abs(int(id)))))) { break; }
    } }
    c += uint(max(int(c), int(1166158436u)));
  } }
  { precise uint t = max((id << (id & 31)), 65u); a = t; }
  [branch] if ((raw.Load((c & 63) * 4) & 3) != ((b ^ v) & 3)) {
    a += ((u * id) & 1748373856u);
    array[uint(max(int(a), int(c))) & 3] = (uint(min(int(b), int(d))) * array[c & 3]);
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((firstbithigh(d)) & 3) != ((v << (a & 31)) & 3)) { v ^= (i0 + uint(min(int(u), int(i0)))); break; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if ((firstbitlow(c)) >= a) { { precise uint t = ((-id) & 3u); d += t; } continue; }
        u ^= uniforms[2].z;
      } }
    } }
    d ^= (uniforms[u & 3].w < (firstbithigh(v)) ? (id % (a | 2)) : id);
  } else {
    c = ((int(id) >= int(a) ? id : c) >> (1188505820u & 31));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((c * 1042657326u)) < int(uint(min(int(v), int(a))))) {
        { precise uint t = uint(min(int((a / (c | 1))), int((firstbithigh(v))))); b = t; }
        [branch] if (int(min(d, u)) < int((d & uniforms[0].z))) { c = uint(max(int(uint(min(int(u), int(a)))), int((c % (a | 2))))); continue; }
      } else {
        c ^= uint(int(raw.Load((d & 63) * 4)) >> (0u & 31));
      }
      u = (int(i0) < int((i0 / (i0 | 1))) ? v : uniforms[3].z);
      d = (raw.Load((u & 63) * 4) - 348248706u);
    } }
    [branch] if ((id & 7) < 5) {
      b = min(array[id & 3], (v - 2070915410u));
    } else {
      c += ((((d ^ b) & 1) == 0 ? a : a) * array[id & 3]);
    }
  }
  d ^= min((b * id), 2065161209u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v = uniforms[3].z;
  c = (a >> ((b | id) & 31));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int(uniforms[0].z) >= int((u % (2178097222u | 2)))) { continue; }
    d = ((d / (i0 | 1)) / ((-id) | 1));
  } }
  v += (uint(max(int(uniforms[0].z), int(uniforms[2].z))) << ((uniforms[0].z - uniforms[2].z) & 31));
  c += ((int(c) < int(c) ? d : d) | (a | a));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[2].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 10;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
